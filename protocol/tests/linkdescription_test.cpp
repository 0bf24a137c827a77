#include "protocol/kuvplclinkdescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

using namespace Zarvik;

namespace {
// Parses JSON text whose keys may hold a NUL (written as \u0000).
rapidjson::Document json(const std::string &text)
{
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    EXPECT_FALSE(doc.HasParseError()) << text;
    return doc;
}
} // namespace

// A key matches only in full: case, length and any NUL inside it count.
TEST(LinkDescription, KeysMatchExactly)
{
    struct Case {
        const char *text;
        unsigned int cycleTime;
    } cases[] = {
        {R"({"CycleTime": 3000})", 3000},
        {R"({"CycleTime\u0000x": 3000})", 10000},
        {R"({"CycleTime\u0000": 3000})", 10000},
        {R"({"cycletime": 3000})", 10000},
        {R"({"CycleTimes": 3000})", 10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const CkuvParseLineStatus ls(json(c.text));
        EXPECT_TRUE(ls.isValid());
        EXPECT_EQ(ls.cycleTime(), c.cycleTime);
    }

    const CkuvParseProtocol p(json(R"({"Host\u0000": {"IP": "10.0.0.1", "Port": 7001},
                                        "Src": {"IP\u0000": "10.0.0.2", "Port\u0000": 7002}})"));
    EXPECT_FALSE(p.host().isValid());
    EXPECT_EQ(p.source().ip(), "");
    EXPECT_EQ(p.source().port(), 0xFFFF);
}

// An address entry is valid once read; only the host needs its IP, as every
// frame is sent there.
TEST(LinkDescription, AddressWithoutIp)
{
    const CkuvParseProtocolData alone(json(R"({"Port": 5000})"));
    EXPECT_TRUE(alone.isValid());
    EXPECT_EQ(alone.port(), 5000);

    const CkuvParseProtocol p(json(R"({"Host": {"Port": 7001}, "Src": {"Port": 7002}})"));
    EXPECT_FALSE(p.host().isValid());
    EXPECT_TRUE(p.source().isValid());
    EXPECT_EQ(p.source().port(), 7002);

    const CkuvParseProtocol both(json(R"({"Host": {"IP": "10.0.0.1", "Port": 7001}, "Src": {"Port": 7002}})"));
    EXPECT_TRUE(both.host().isValid());
    EXPECT_TRUE(both.source().isValid());
}

// A double beyond the single's range is kept as the single's infinity.
TEST(LinkDescription, ParameterBeyondSingleRange)
{
    const CkuvParseParamsArray params(json("[1e39, -1e39, 0.5]"));
    ASSERT_TRUE(params.isValid());
    ASSERT_EQ(params.array().size(), 3u);
    const float expected[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.5f};
    for (int i = 0; i < 3; ++i) {
        float f;
        std::memcpy(&f, &params.array()[std::size_t(i)], 4);
        EXPECT_EQ(f, expected[i]) << i;
    }
}

#include "plccommon/kuvparseplccommon.h"
#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

using namespace Zarvik;

TEST(PlcDescription, EmptyArrayGivesDefaults)
{
    CkuvParsePlcCommon p;
    ASSERT_TRUE(p.parseText("[]"));
    EXPECT_TRUE(p.isValid());
    EXPECT_EQ(p.lineStatus().cycleTime(), 10000u);
    EXPECT_EQ(p.actual().cycleTime(), 500u);
    EXPECT_TRUE(p.actual().dataIDSet().array().empty());
    EXPECT_TRUE(p.triggers().empty());
    EXPECT_TRUE(p.moldSet().moldList().empty());
    EXPECT_FALSE(p.protocol().host().isValid());
    EXPECT_FALSE(p.protocol().source().isValid());
}

TEST(PlcDescription, RejectedShapes)
{
    const char *bad[] = {"", "{}", "[1]", "[{\"Type\":{}}]", "[{\"Type\":3}]", "[ oops"};
    for (const char *text : bad) {
        CkuvParsePlcCommon p;
        EXPECT_FALSE(p.parseText(text)) << text;
        EXPECT_FALSE(p.isValid()) << text;
    }
    CkuvParsePlcCommon missing("/nonexistent/plccommon.json");
    EXPECT_FALSE(missing.isValid());
}

TEST(PlcDescription, DeepNestingAndTrailingDataAreRefused)
{
    // 100,000 nested arrays once overflowed the stack; 32 levels are the limit.
    const std::string deep(100000, '[');
    auto nested = [](int inner) { return "[{\"x\": " + std::string(inner, '[') + std::string(inner, ']') + "}]"; };
    const std::string atLimit = nested(30), overLimit = nested(31);
    CkuvParsePlcCommon p;
    kuvtest::StdoutCapture cap;
    EXPECT_FALSE(p.parseText(deep));
    EXPECT_NE(cap.text().find("nested deeper than 32 levels"), std::string::npos);
    EXPECT_FALSE(p.parseText(overLimit));
    EXPECT_TRUE(p.parseText(atLimit));
    // Text after the root value, hidden behind a NUL, is not ignored.
    EXPECT_FALSE(p.parseText(std::string("[]\0[", 4)));
}

TEST(PlcDescription, FullDescriptionFromFile)
{
    const char *json = R"([
      {"Protocol": {"Version": 3, "Private": 9, "Host": {"IP": "127.0.0.1", "Port": 7001},
                    "Src": {"IP": "127.0.0.1", "Port": 7002}}},
      {"Type": {"ID": 1, "CycleTime": 200, "DataIDList": [10, 11, "x", 12]}},
      {"Type": {"ID": 7, "CycleTime": 3000}},
      {"Type": {"ID": 17, "GroupID": 5, "DataIDList": [1],
                "StartTrigger": [{"Condition": [{"Type": 2, "Params": [1, -2, 0.5]}]}]}},
      {"Type": {"ID": 17, "GroupID": 6,
                "SendTrigger": [{"Condition": [{"Type": 1, "Params": []}, 4, {"Type": 3}]}]}},
      {"Type": {"ID": 9, "MoldList": [{"Type": 1, "DataIDList": [1, 2]}, {"Type": 1, "DataIDList": [3]}]}},
      {"Type": {"ID": 42}}
    ])";
    std::string path = testing::TempDir() + "plccommon_parse_test.json";
    std::ofstream(path) << json;
    kuvtest::StdoutCapture cap;
    CkuvParsePlcCommon p(path);
    std::remove(path.c_str());
    ASSERT_TRUE(p.isValid());
    EXPECT_NE(cap.text().find("parse version: 3"), std::string::npos);

    EXPECT_EQ(p.protocol().host().ip(), "127.0.0.1");
    EXPECT_EQ(p.protocol().host().port(), 7001);
    EXPECT_EQ(p.protocol().source().port(), 7002);
    EXPECT_EQ(p.lineStatus().version(), 3u);
    EXPECT_EQ(p.lineStatus().priv(), 9u);
    EXPECT_EQ(p.lineStatus().cycleTime(), 3000u);

    EXPECT_EQ(p.actual().dataIDSet().array(), (std::vector<unsigned int>{10, 11}));
    EXPECT_FALSE(p.actual().dataIDSet().isValid());

    const std::vector<CkuvParseTrigger> triggers = p.triggers();
    ASSERT_EQ(triggers.size(), 2u);
    const auto &cond = triggers[0].startTrigger().triggerParams()[0].conditions()[0];
    float half = 0.5f;
    int bits;
    std::memcpy(&bits, &half, 4);
    EXPECT_EQ(cond.params().array(), (std::vector<int>{1, -2, bits}));
    const auto &set = triggers[1].sendTrigger().triggerParams()[0];
    EXPECT_TRUE(triggers[1].isValid());
    EXPECT_EQ(set.conditions().size(), 1u);
    EXPECT_FALSE(set.isValid());

    const CkuvParseMoldSet mold = p.moldSet();
    ASSERT_EQ(mold.moldList().count(1), 1u);
    EXPECT_EQ(mold.moldList().at(1).dataIDSet().array(), (std::vector<unsigned int>{1, 2}));
}

TEST(PlcDescription, BadParameterStopsTheArray)
{
    kuvtest::StdoutCapture cap;
    CkuvParsePlcCommon p;
    ASSERT_TRUE(p.parseText(R"([{"Type": {"ID": 17, "StartTrigger": [{"Condition": [{"Params": [1, "s", 2]}]}]}}])"));
    EXPECT_NE(cap.text().find("Data Type Convert Error ....."), std::string::npos);
    const std::vector<CkuvParseTrigger> triggers = p.triggers();
    const auto &params = triggers[0].startTrigger().triggerParams()[0].conditions()[0].params();
    EXPECT_EQ(params.array(), (std::vector<int>{1}));
    EXPECT_FALSE(params.isValid());
}

/*
 * Checks how a PLC link description, a JSON array of objects, becomes protocol, line status,
 * actual, trigger and mould records. Most tests pass text to parseText() and then read the
 * getters; others go through the path constructor or hand single rapidjson values to the record
 * classes. Two kinds of failure are kept apart: a wrong overall shape refuses the whole text,
 * while a bad port or list element leaves the parse successful and shows up in the record that
 * holds it.
 */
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
    // Without a matching "Type" element the two records keep their own, different cycle times.
    EXPECT_EQ(p.lineStatus().cycleTime(), 10000u);
    EXPECT_EQ(p.actual().cycleTime(), 500u);
    EXPECT_TRUE(p.actual().dataIDSet().array().empty());
    EXPECT_TRUE(p.triggers().empty());
    EXPECT_TRUE(p.moldSet().moldList().empty());
    EXPECT_FALSE(p.protocol().host().isValid());
    EXPECT_FALSE(p.protocol().source().isValid());
}

// Refusals say why and print nothing: the link says it, with the file.
TEST(PlcDescription, RejectedShapes)
{
    // Reasons are compared as whole strings, so a change of wording fails here. Elements count
    // from 0: in the fourth case {"Protocol": {}} passes as element 0 and the "Type" without an
    // "ID" is element 1. A syntax error gives an offset instead: in "[ oops" the first bad
    // character is at 2.
    struct Case {
        const char *text;
        const char *reason;
    } bad[] = {{"", "the file is empty"},
               {"{}", "the root is not an array"},
               {"[1]", "element 0 is not an object"},
               {"[{\"Protocol\": {}}, {\"Type\":{}}]", "element 1: \"Type\" has no \"ID\""},
               {"[{\"Type\":3}]", "element 0: \"Type\" is not an object"},
               {"[ oops", "offset 2: Invalid value."}};
    for (const Case &c : bad) {
        CkuvParsePlcCommon p;
        // The capture has to start before parseText(), or output of the parse would escape the
        // check below.
        kuvtest::StdoutCapture cap;
        EXPECT_FALSE(p.parseText(c.text)) << c.text;
        EXPECT_FALSE(p.isValid()) << c.text;
        EXPECT_EQ(p.errorString(), c.reason) << c.text;
        EXPECT_EQ(cap.text(), "") << c.text;
    }
    CkuvParsePlcCommon missing("/nonexistent/plccommon.json");
    EXPECT_FALSE(missing.isValid());
    // The constructor has no return value, so isValid() and errorString() carry the failure. The
    // reason leaves out the path.
    EXPECT_EQ(missing.errorString(), "cannot open: No such file or directory");
    // A device is never read (it would not end).
    CkuvParsePlcCommon device("/dev/zero");
    EXPECT_FALSE(device.isValid());
    EXPECT_EQ(device.errorString(), "cannot read: not a regular file");
}

// A port is 1-65535: 99999 would be cut to 34463, another service.
TEST(PlcDescription, PortsOutsideTheirRangeAreRefused)
{
    // The port is pasted into the JSON as it stands, so "\"7001\"" arrives as a string and not as
    // a number.
    struct Case {
        const char *port;
        bool valid;
        const char *reason;
    } cases[] = {{"1", true, ""},
                 {"65535", true, ""},
                 {"99999", false, "\"Host\" port 99999 is outside 1-65535"},
                 {"0", false, "\"Host\" port 0 is outside 1-65535"},
                 {"-5", false, "\"Host\" port -5 is outside 1-65535"},
                 {"\"7001\"", false, "\"Host\" port not a number is outside 1-65535"}};
    for (const Case &c : cases) {
        CkuvParsePlcCommon p;
        // A refused port does not fail the parse: parseText() returns true and only the host is
        // invalid. A caller that needs the host must ask host().isValid().
        ASSERT_TRUE(p.parseText(std::string("[{\"Protocol\": {\"Host\": {\"IP\": \"127.0.0.1\", \"Port\": ") + c.port +
                                "}, \"Src\": {\"IP\": \"127.0.0.1\", \"Port\": 7002}}}]"))
            << c.port;
        EXPECT_EQ(p.protocol().host().isValid(), c.valid) << c.port;
        EXPECT_TRUE(p.protocol().source().isValid()) << c.port;
        // errorString() can therefore hold a reason although the parse succeeded.
        EXPECT_EQ(p.errorString(), c.reason) << c.port;
        if (c.valid) {
            // Comparing the digits would reveal a port cut to 16 bits.
            EXPECT_EQ(std::to_string(p.protocol().host().port()), c.port);
        }
    }
}

TEST(PlcDescription, DeepNestingAndTrailingDataAreRefused)
{
    // 100,000 nested arrays once overflowed the stack; 32 levels are the limit.
    const std::string deep(100000, '[');
    // The outer array and its object are levels 1 and 2, so 30 inner arrays reach level 32 and 31
    // reach level 33.
    auto nested = [](int inner) { return "[{\"x\": " + std::string(inner, '[') + std::string(inner, ']') + "}]"; };
    const std::string atLimit = nested(30), overLimit = nested(31);
    // One parser takes all the texts, which also shows that a refusal does not block a later good
    // text.
    CkuvParsePlcCommon p;
    EXPECT_FALSE(p.parseText(deep));
    EXPECT_NE(p.errorString().find("nested deeper than 32 levels"), std::string::npos);
    EXPECT_FALSE(p.parseText(overLimit));
    EXPECT_TRUE(p.parseText(atLimit));
    // Text after the root value, hidden behind a NUL, is not ignored.
    EXPECT_FALSE(p.parseText(std::string("[]\0[", 4)));
}

TEST(PlcDescription, FullDescriptionFromFile)
{
    // The "ID" of a "Type" picks the record: 1 the actual values, 7 the line status, 9 the mould
    // set, 17 a trigger. ID 42 belongs to none of these and does not make the description invalid.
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
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the parser opens the file.
    std::ofstream(path) << json;
    kuvtest::StdoutCapture cap;
    CkuvParsePlcCommon p(path);
    // The file can go now, because the constructor has already read it; the getters below work
    // from memory.
    std::remove(path.c_str());
    ASSERT_TRUE(p.isValid());
    EXPECT_NE(cap.text().find("parse version: 3"), std::string::npos);

    EXPECT_EQ(p.protocol().host().ip(), "127.0.0.1");
    EXPECT_EQ(p.protocol().host().port(), 7001);
    EXPECT_EQ(p.protocol().source().port(), 7002);
    // The line status is fed by two elements: version and private value come from "Protocol", the
    // cycle time from the "Type" with ID 7.
    EXPECT_EQ(p.lineStatus().version(), 3u);
    EXPECT_EQ(p.lineStatus().priv(), 9u);
    EXPECT_EQ(p.lineStatus().cycleTime(), 3000u);

    // Reading stops at the first element of the wrong kind: "x" ends the list, so 12 is lost
    // although it is a number. The set is marked invalid, the description is not.
    EXPECT_EQ(p.actual().dataIDSet().array(), (std::vector<unsigned int>{10, 11}));
    EXPECT_FALSE(p.actual().dataIDSet().isValid());

    const std::vector<CkuvParseTrigger> triggers = p.triggers();
    // Each "Type" with ID 17 adds a trigger, in the order of the array.
    ASSERT_EQ(triggers.size(), 2u);
    const auto &cond = triggers[0].startTrigger().triggerParams()[0].conditions()[0];
    float half = 0.5f;
    int bits;
    // Parameters are stored as ints, and a fractional number keeps the bit pattern of its float:
    // 0.5 becomes 0x3F000000, not 0. memcpy reads those bits without breaking the aliasing rules.
    std::memcpy(&bits, &half, 4);
    EXPECT_EQ(cond.params().array(), (std::vector<int>{1, -2, bits}));
    const auto &set = triggers[1].sendTrigger().triggerParams()[0];
    // The trigger counts as valid even though its parameter set does not, so the set has to be
    // asked separately.
    EXPECT_TRUE(triggers[1].isValid());
    // The 4 ends the condition list after one entry, and the {"Type": 3} behind it is not read.
    EXPECT_EQ(set.conditions().size(), 1u);
    EXPECT_FALSE(set.isValid());

    const CkuvParseMoldSet mold = p.moldSet();
    // Blocks are keyed by their type and the first one wins: the second block of type 1, with list
    // [3], is dropped.
    ASSERT_EQ(mold.moldList().count(1), 1u);
    EXPECT_EQ(mold.moldList().at(1).dataIDSet().array(), (std::vector<unsigned int>{1, 2}));
}

// Every element of "MoldList" becomes a block, an element that is not an
// object a default one of type 0, which keeps its type from later blocks.
TEST(PlcDescription, EveryMouldListElementTakesItsType)
{
    CkuvParsePlcCommon p;
    ASSERT_TRUE(p.parseText(R"([{"Type": {"ID": 9, "MoldList": [5, {"Type": 0, "DataIDList": [3]},
                                                               {"Type": 2, "DataIDList": [4]}]}}])"));
    const CkuvParseMoldSet mold = p.moldSet();
    // Three elements give two entries: 5 takes key 0, the block of type 0 with [3] finds that key
    // in use, and type 2 gets its own.
    ASSERT_EQ(mold.moldList().size(), 2u);
    EXPECT_TRUE(mold.moldList().at(0).dataIDSet().array().empty());
    EXPECT_EQ(mold.moldList().at(2).dataIDSet().array(), std::vector<unsigned int>{4});
}

TEST(PlcDescription, BadParameterStopsTheArray)
{
    kuvtest::StdoutCapture cap;
    CkuvParsePlcCommon p;
    ASSERT_TRUE(p.parseText(R"([{"Type": {"ID": 17, "StartTrigger": [{"Condition": [{"Params": [1, "s", 2]}]}]}}])"));
    // Unlike a refused shape, a bad parameter is reported on stdout, while parseText() still
    // succeeds.
    EXPECT_NE(cap.text().find("Data Type Convert Error ....."), std::string::npos);
    const std::vector<CkuvParseTrigger> triggers = p.triggers();
    const auto &params = triggers[0].startTrigger().triggerParams()[0].conditions()[0].params();
    // The value before "s" stays and the 2 after it is dropped.
    EXPECT_EQ(params.array(), (std::vector<int>{1}));
    EXPECT_FALSE(params.isValid());
}

// Each record reads its own JSON value, as the description reads it; parse()
// starts from the defaults again.
TEST(PlcDescription, RecordsReadTheirOwnValues)
{
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(R"({"params": [1, -2, 0.5], "ids": [10, 11, "x", 12],
        "set": {"Condition": [{"Type": 3, "Params": [7]}, 5]},
        "mold": {"ID": 9, "MoldList": [{"Type": 1, "DataIDList": [1]}, {"Type": 1, "DataIDList": [2]}]},
        "protocol": {"Version": 3, "Host": {"IP": "127.0.0.1", "Port": 70000}, "Src": {"IP": "127.0.0.1", "Port": 9}},
        "actual": {"ID": 1, "CycleTime": 7, "DataIDList": [4, 5]}, "empty": {}})")
                     .HasParseError());
    const float half = 0.5f;
    int halfBits;
    std::memcpy(&halfBits, &half, 4);
    const CkuvParseParamsArray params(doc["params"]);
    EXPECT_TRUE(params.isValid());
    EXPECT_EQ(params.array(), (std::vector<int>{1, -2, halfBits}));
    const CkuvParseArray ids(doc["ids"]);
    EXPECT_FALSE(ids.isValid());
    EXPECT_EQ(ids.array(), (std::vector<unsigned int>{10, 11}));
    const CkuvParseTriggerParamSet set(doc["set"]);
    // The 5 makes the set invalid, but the condition before it remains readable.
    EXPECT_FALSE(set.isValid());
    ASSERT_EQ(set.conditions().size(), 1u);
    EXPECT_EQ(set.conditions()[0].type(), 3u);
    EXPECT_EQ(set.conditions()[0].params().array(), std::vector<int>{7});
    const CkuvParseMoldSet mold(doc["mold"]);
    EXPECT_EQ(mold.ID(), 9u);
    ASSERT_EQ(mold.moldList().count(1), 1u);
    EXPECT_EQ(mold.moldList().at(1).dataIDSet().array(), std::vector<unsigned int>{1});
    const CkuvParseProtocol protocol(doc["protocol"]);
    // The protocol is valid although its host is not; the reason for the port is kept in
    // refused().
    EXPECT_TRUE(protocol.isValid());
    EXPECT_EQ(protocol.version(), 3u);
    EXPECT_FALSE(protocol.host().isValid());
    EXPECT_EQ(protocol.refused(), "\"Host\" port 70000 is outside 1-65535");
    EXPECT_TRUE(protocol.source().isValid());
    EXPECT_EQ(protocol.source().port(), 9);

    CkuvParseActual actual(doc["actual"]);
    EXPECT_EQ(actual.cycleTime(), 7u);
    EXPECT_EQ(actual.dataIDSet().array(), (std::vector<unsigned int>{4, 5}));
    // An empty object is accepted and wipes what the constructor read: the cycle time goes from 7
    // back to 500 and the list is emptied.
    EXPECT_TRUE(actual.parse(doc["empty"]));
    EXPECT_EQ(actual.cycleTime(), 500u);
    EXPECT_TRUE(actual.dataIDSet().array().empty());
    EXPECT_FALSE(actual.parse(doc["ids"])); // not an object
    EXPECT_FALSE(actual.isValid());
}

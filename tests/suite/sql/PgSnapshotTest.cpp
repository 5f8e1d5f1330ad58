// Whether a transaction ended between two of the server's snapshots: what tells the chain window that a
// save may have landed between its list's read and its listener's LISTEN.
#include "suite/sql/PgSnapshot.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* before;
    const char* after;
    bool ended;
};

const Case cases[] = {
    {"SameSnapshot", "100:105:101,103", "100:105:101,103", false},
    {"RunningOneEnded", "100:105:101,103", "100:105:103", true},
    {"RunningAllEndedAndXminMoved", "100:105:101", "105:105:", true},
    {"BegunSinceStillRunning", "100:105:101", "100:108:101,105,106,107", false},
    {"BegunSinceOneEnded", "100:105:101", "100:108:101,105,107", true},
    {"AfterTakenFirst", "100:108:101,105", "100:105:101", false},
    {"PastTheFirstFourBillion", "4294967400:4294967401:", "4294967400:4294967402:", true},
    {"BeforeUnreadable", "", "100:105:", true},
    {"AfterUnreadable", "100:105:", "100:105", true},
    {"RunningOutsideItsBounds", "100:105:", "100:105:107", true},
};

class EndedBetween : public ::testing::TestWithParam<Case> {};

TEST_P(EndedBetween, TellsWhetherATransactionEndedBetweenTheSnapshots) {
    const Case& c = GetParam();
    EXPECT_EQ(endedBetween(QString::fromLatin1(c.before), QString::fromLatin1(c.after)), c.ended);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndedBetween, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

} // namespace

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/CEventListView.h"
#include "app/CSorvaneDoc.h"
#include "events/IBalloonSink.h"
#include "support/FixedClock.h"

namespace {

struct Balloon {
    std::string title, text;
    unsigned timeout;
};

class RecordingBalloons : public IBalloonSink {
public:
    int ShowBalloon(const std::string& title, const std::string& text, unsigned timeout) override {
        m_balloons.push_back({title, text, timeout});
        return 1;
    }
    std::vector<Balloon> m_balloons;
};

class EventReportingTest : public testing::Test {
protected:
    void SetUp() override { m_view.SetBalloonSink(&m_balloons); }

    FixedClock m_clock;
    CSorvaneDoc m_document;
    CEventListView m_view{m_document};
    RecordingBalloons m_balloons;
};

}  // namespace

TEST_F(EventReportingTest, TypesHaveLabelsPicturesAndBalloons) {
    const struct {
        int type;
        const char* label;
        int image;
        bool balloon;
    } cases[] = {
        {Information, "Information", 0, false}, {Warning, "Warning    ", 1, true},
        {Error, "Error      ", 2, true},        {7, "Unknown    ", 2, true},
        {-1, "Unknown    ", 2, true},
    };
    for (const auto& c : cases) {
        m_balloons.m_balloons.clear();
        m_view.AddEvent(c.type, "text");
        EXPECT_EQ(m_view.GetEvent(0).type, c.type);
        EXPECT_STREQ(GetEventLabel(c.type), c.label);
        EXPECT_EQ(GetEventImage(c.type), c.image) << c.type;
        ASSERT_EQ(m_balloons.m_balloons.size(), c.balloon ? 1u : 0u) << c.type;
        if (c.balloon) {
            EXPECT_EQ(m_balloons.m_balloons[0].title, c.label);
            EXPECT_EQ(m_balloons.m_balloons[0].text, "text");
            EXPECT_EQ(m_balloons.m_balloons[0].timeout, 5000u);
        }
    }
}

TEST_F(EventReportingTest, StampsTheLocaleDateAndTime) {
    m_document.ReportInformation("x");
    EXPECT_EQ(m_view.GetEvent(0).date, "12/15/26");
    EXPECT_EQ(m_view.GetEvent(0).time, "16:51:52");
}

TEST_F(EventReportingTest, KeepsTheNewestThousand) {
    for (int i = 0; i <= 1000; ++i) m_document.ReportInformation("event %d", i);
    ASSERT_EQ(m_view.GetEventCount(), 1000u);
    EXPECT_EQ(m_view.GetEvent(0).text, "event 1000");
    EXPECT_EQ(m_view.GetEvent(999).text, "event 1");
}

TEST_F(EventReportingTest, OnlyTheFormatIsInterpreted) {
    m_document.ReportWarning("Attempting to move file \"%s\" to \"%s\"", "100%s%n%d.txt", "/o%ut");
    EXPECT_EQ(m_view.GetEvent(0).text, "Attempting to move file \"100%s%n%d.txt\" to \"/o%ut\"");
    EXPECT_EQ(m_view.GetEvent(0).type, Warning);
}

TEST_F(EventReportingTest, TextsAreCutAt2047Characters) {
    const std::string longest(2047, 'a');
    m_document.ReportInformation("%s", longest.c_str());
    EXPECT_EQ(m_view.GetEvent(0).text, longest);
    m_document.ReportInformation("%s%s", longest.c_str(), "overflow");
    EXPECT_EQ(m_view.GetEvent(0).text, longest);
}

TEST_F(EventReportingTest, DocumentWithoutViewDropsEvents) {
    CSorvaneDoc lonely;
    lonely.ReportWarning("lost %s", "event");
    EXPECT_EQ(lonely.GetView(), nullptr);
    EXPECT_EQ(m_view.GetEventCount(), 0u);
    EXPECT_TRUE(m_balloons.m_balloons.empty());
}

TEST_F(EventReportingTest, TwoThreadsAddWholeEventsInOrder) {
    const auto report = [this](const char* who) {
        for (int i = 0; i < 400; ++i) m_document.ReportWarning("%s %d", who, i);
    };
    std::thread worker(report, "worker");
    report("ui");
    worker.join();
    ASSERT_EQ(m_view.GetEventCount(), 800u);
    int next[2] = {399, 399};
    for (std::size_t row = 0; row < 800; ++row) {
        const std::string text = m_view.GetEvent(row).text;
        const int who = text.rfind("worker", 0) == 0 ? 0 : 1;
        EXPECT_EQ(text.substr(text.find(' ') + 1), std::to_string(next[who]--));
    }
    EXPECT_EQ(m_balloons.m_balloons.size(), 800u);
}

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/CHeadlessView.h"
#include "events/EventType.h"

namespace {

CEventRow Row(const std::string& text) {
    return CEventRow{Information, "12/15/26", "16:51:52", text};
}

}  // namespace

// A name can neither end the line early, nor forge the next one, nor colour the terminal, nor
// print as another name, nor turn the rest of the line around; valid UTF-8 next to the escaped
// characters, and bytes of broken UTF-8 that no reader takes as a control, stay as they are.
TEST(HeadlessView, ControlCharactersInTextsAreEscaped) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"moved \"a.txt\"", "moved \"a.txt\""},
        {"a\nWarning     12/15/26 16:51:52 forged", "a\\nWarning     12/15/26 16:51:52 forged"},
        {"a\rb", "a\\rb"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"tab\there", "tab\\there"},
        {"back\\nslash", "back\\\\nslash"},
        {std::string("nul\0", 4) + "\x01\x1f\x7f", "nul\\x00\\x01\\x1f\\x7f"},
        {"UTF-8 \xc3\xa9 \xe2\x82\xac", "UTF-8 \xc3\xa9 \xe2\x82\xac"},
        {"line\xe2\x80\xa8separator", "line\\xe2\\x80\\xa8separator"},
        {"paragraph\xe2\x80\xa9separator", "paragraph\\xe2\\x80\\xa9separator"},
        {"evil\xe2\x80\xaetxt.exe", "evil\\xe2\\x80\\xaetxt.exe"},
        {"next\xc2\x85line \xc2\x9b"
         "31m",
         "next\\xc2\\x85line \\xc2\\x9b31m"},
        {"lone \x85 \x9b \xff byte", "lone \\x85 \\x9b \xff byte"},
        {"\xe2\x80 cut \xe2\x80\xa7 \xe2\x80\xaf near",
         "\xe2\\x80 cut \xe2\x80\xa7 \xe2\x80\xaf near"},
        {"\x0b\x0c\x1c\x1d\x1e", "\\x0b\\x0c\\x1c\\x1d\\x1e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHeadlessView().FormatLine(Row(c.text)),
                  "Information 12/15/26 16:51:52 " + c.shown + "\n");
}

// A reader that never reads makes the view keep, then drop lines, never wait; once it reads
// again, what was kept follows, then one line that tells how many were dropped, then the rest.
TEST(HeadlessView, AStalledReaderCostsLinesNeverAWait) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    CHeadlessView view(ends[1]);
    const std::string text(200, 'x');
    const std::size_t lineSize = CHeadlessView().FormatLine(Row(text)).size();
    const std::size_t fitting = (CHeadlessView::kMaxBacklog + 65536) / lineSize;
    const std::size_t lines = fitting + 500;
    bool holding = false;
    for (std::size_t i = 0; i < lines; ++i) holding = view.OnEvents({Row(text)});
    EXPECT_TRUE(holding);

    std::string read;
    const auto drain = [&] {
        char buffer[65536];
        ssize_t count;
        while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0)
            read.append(buffer, std::size_t(count));
    };
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    do drain();
    while (view.OnEvents({}));
    drain();
    EXPECT_FALSE(view.OnEvents({Row("after")}));
    drain();
    close(ends[0]);
    close(ends[1]);

    const std::size_t notice = read.rfind('\n', read.find(" events were not written")) + 1;
    EXPECT_EQ(read.substr(notice), "Warning     12/15/26 16:51:52 " +
                                       std::to_string(lines - std::size_t(read.size() / lineSize)) +
                                       " events were not written to standard output: its reader "
                                       "did not keep up\nInformation 12/15/26 16:51:52 after\n");
    EXPECT_EQ(notice % lineSize, 0u) << "whole lines before the notice";
    EXPECT_GE(notice / lineSize, fitting - 100);
}

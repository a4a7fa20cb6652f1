/*
 * Checks three functions that prepare text for display: a failure message, a window title and the
 * items of one menu level. The first two tests run tables of input and expected text, streaming
 * the input so a failure names its row.
 */
#include <gtest/gtest.h>

#include "platform/widgets/application.h"
#include "platform/widgets/form.h"

namespace {

TEST(FailureBoxTextTest, FullStopFollowsTheLastByte) {
    struct Case {
        std::string message;
        std::string shown;
    };
    // Only the last byte decides: '/' and the higher bytes here gain a stop, lower ones such as
    // ')' or '-' do not. The 0x9F ending the UTF-8 path counts as high, though it is negative as a
    // signed char.
    const Case cases[] = {
        {"Stream read error", "Stream read error."},
        {"Ends in a full stop.", "Ends in a full stop."},
        {"Bang!", "Bang!"},
        {"Unknown picture file extension (.png)", "Unknown picture file extension (.png)"},
        {"Really?", "Really?."},
        {"Code 7", "Code 7."},
        {"colon:", "colon:."},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"quote\"", "quote\""},
        {"space ", "space "},
        {"slash/", "slash/."},
        {"Cannot open file /tmp/gr\xc3\xbc\xc3\x9f", "Cannot open file /tmp/gr\xc3\xbc\xc3\x9f."},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FailureBoxText(c.message), c.shown) << c.message;
}

TEST(TitleTest, ProgramFileNameGivesTheTitle) {
    struct Case {
        std::string path;
        const char* title;
    };
    // The name ends at its first dot, so ABC.DEF.EXE gives Abc, and .hidden gives nothing.
    const Case cases[] = {
        {"/usr/bin/vesplin", "vesplin"}, {"/opt/x/ABC.DEF.EXE", "Abc"},         {"/home/u/My.Tool", "My"},
        {"/tmp/VESPLIN", "Vesplin"},     {"/tmp/\xc3\x84PFEL", "\xc3\x84pfel"}, {"/tmp/.hidden", ""},
        {"relative", "relative"},
    };
    for (const Case& c : cases) EXPECT_EQ(TitleFromProgramPath(c.path), QString::fromUtf8(c.title)) << c.path;
}

TEST(MenuLevelTextsTest, FirstFreeLetterOrDigitBecomesTheAccessKey) {
    EXPECT_EQ(MenuLevelTexts({"File"}), std::vector<QString>{"&File"});
    EXPECT_EQ(MenuLevelTexts({"Load", "-", "Exit"}), (std::vector<QString>{"&Load", "-", "&Exit"}));
    // Taken letters pass to the next one; case does not matter; other characters are skipped.
    EXPECT_EQ(MenuLevelTexts({"Edit", "exit", "#1 e", "&x"}),
              (std::vector<QString>{"&Edit", "e&xit", "#&1 e", "&&x"}));
    // The first two items use up a and b, so the third gets no key.
    EXPECT_EQ(MenuLevelTexts({"ab", "ba", "ab"}), (std::vector<QString>{"&ab", "&ba", "ab"}));
}

}  // namespace

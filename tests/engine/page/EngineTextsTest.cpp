/*
 * Checks the engine's own control texts twice: by the width they take in a laid-out page, and by
 * asking the lookups directly. Both ways start by putting a section of key and text pairs into
 * CoreThreadContext, from which LocalizedStrings and the translator answer. The section is shared
 * by the whole process, so it must be set before the page is built and emptied after each test.
 */
#include "engine/page/EngineTranslator.h"
#include "engine/page/LocalizedStrings.h"
#include "foundation/files/AppFolders.h"
#include "foundation/thread/CoreThreadContext.h"
#include "tests/engine/network/PageRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

class EngineTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(QString::fromStdString(m_root.path()));
        transtest::onEngineThread([] { EngineTranslator::install(); });
    }
    void TearDown() override
    {
        CoreThreadContext::instance().setParameters({});
        setDataRoot(QString());
    }

    struct Widths {
        int submit, reset, image, file;
    };
    // The laid-out widths of controls that show only the engine's texts.
    static Widths widthsWith(const std::map<QString, QString>& section)
    {
        CoreThreadContext::instance().setParameters(section);
        Widths w {};
        transtest::onEngineThread([&] {
            PageRun run;
            run.page->setViewportSize(QSize(800, 400));
            // Without padding and border, the submit and reset buttons are as wide as their text.
            // The image and file inputs keep a width of their own, which is why the test compares
            // those two with the empty section's result instead of a fixed limit.
            EXPECT_TRUE(run.setHtml("<body style='font:16px sans-serif'>"
                                    "<input type=submit id=s style='padding:0;border:0'><br>"
                                    "<input type=reset id=r style='padding:0;border:0'><br>"
                                    "<input type=image id=i><br><input type=file id=f></body>",
                QUrl("http://test.invalid/")));
            auto width = [&](const char* id) {
                return run.page->mainFrame()->evaluateJavaScript(QString("document.getElementById('%1').offsetWidth").arg(id)).toInt();
            };
            // The order follows the members of Widths; all are int, so a swap would compile
            // unnoticed.
            w = { width("s"), width("r"), width("i"), width("f") };
        });
        return w;
    }
    testsupport::TempDir m_root;
};

// Wide capitals, so that at 16 px the label clears the 100 pixels asked for below by a good
// margin, whichever sans-serif font is found.
const QString kLong = QStringLiteral("WWWWWWWWWWWWWWWW");

TEST_F(EngineTexts, ButtonLabelsComeFromTheSection)
{
    const Widths empty = widthsWith({});
    const Widths submit = widthsWith({ { "submit", kLong } });
    const Widths reset = widthsWith({ { "reset", kLong } });
    const Widths file = widthsWith({ { "file_choose", kLong }, { "file_no_selected", kLong } });

    // An empty section leaves the labels empty: nothing is drawn for them.
    EXPECT_LT(empty.submit, 8);
    EXPECT_LT(empty.reset, 8);
    // "submit" labels both the submit button and the image input.
    EXPECT_GT(submit.submit, 100);
    EXPECT_GT(submit.image, empty.image + 50);
    // A label must widen its own control and leave the other button as empty as before.
    EXPECT_LT(submit.reset, 8);
    EXPECT_GT(reset.reset, 100);
    EXPECT_LT(reset.submit, 8);
    EXPECT_GT(file.file, empty.file + 50);
}

TEST_F(EngineTexts, LookupsAnswerTheirKeysOrNull)
{
    CoreThreadContext::instance().setParameters({ { "submit", "Go" }, { "smartreader_loading", "Loading" } });
    EXPECT_EQ(LocalizedStrings::submitButtonDefaultLabel(), "Go");
    EXPECT_EQ(LocalizedStrings::inputElementAltText(), "Go");
    EXPECT_EQ(LocalizedStrings::smartReaderLoadingText(), "Loading");
    // A key missing from the section gives a null string, not merely an empty one.
    EXPECT_TRUE(LocalizedStrings::resetButtonDefaultLabel().isNull());
    EXPECT_TRUE(LocalizedStrings::appItemAddAppText().isNull());

    // Texts of other contexts, and engine texts we have no key for, keep the engine's wording.
    EngineTranslator translator;
    EXPECT_TRUE(translator.translate("QWebPage", "Copy").isNull());
    EXPECT_TRUE(translator.translate("QLineEdit", "Submit").isNull());
    EXPECT_EQ(translator.translate("QWebPage", "Submit"), "Go");
    // A null answer would make Qt fall back to its own "Reset". A known text whose key is missing
    // therefore comes back as a zero-width space, which is not null but draws nothing, and this is
    // how the buttons above stay under 8 pixels.
    EXPECT_EQ(translator.translate("QWebPage", "Reset"), QString(QChar(0x200B)));
}

} // namespace

// Progress reports, their cancel rules, captions, and the chasing arrows.
#include <atomic>
#include <thread>

#include "ProgressHandler.h"
#include "UiFixture.h"

using namespace uitest;

namespace {

// Counts the hooks it reaches; can cancel itself from inside reset(), which
// is where a cancel from another thread may land during initProgress.
class CountingHandler : public ProgressHandler {
 public:
  CountingHandler() : ProgressHandler(nullptr, nullptr) {}
  void reset() override {
    // The cancel is placed before the base reset on purpose. Placed after it, the cancel would
    // survive without any care from initProgress; here it has to outlive a reset that, called on
    // its own, clears it.
    if (cancelDuringReset) user_cancel();
    ProgressHandler::reset();
  }
  int hooks = 0;
  int errors = 0;
  bool cancelDuringReset = false;

 protected:
  // The comma expression counts the call and answers 0, so an answer of 0 from a report goes
  // together with a raised hooks count.
  long updateImp(unsigned long, void*, int) override { return ++hooks, 0; }
  long startImp(unsigned long, void*, int) override { return ++hooks, 0; }
  long endImp(unsigned long, void*, int) override { return ++hooks, 0; }
  // Answers 7, which is neither 0 nor the cancelled code, so the test can tell that the hook's own
  // result came back to the caller.
  long errorImp(unsigned long, unsigned long, void*, int) override { return ++errors, 7; }
  long initImp() override { return ++hooks, 0; }
};

// Picks one of the four report calls by number, 0 to 3, so a single loop can hold them all to the
// same cancel rule.
long Report(CountingHandler& h, int which) {
  switch (which) {
    case 0: return h.initProgress();
    case 1: return h.updateProgress(3, nullptr, 0);
    case 2: return h.startProgress(1, nullptr, 0);
    default: return h.endProgress(4, nullptr, 0);
  }
}

}  // namespace

TEST(ProgressHandler, ReportsAfterACancelAnswer1001AndReachNoHookUntilReset) {
  for (int which = 0; which < 4; ++which) {
    SCOPED_TRACE(which);
    // A fresh handler for each kind of report: hooks goes to 1, stays at 1 for the refused report,
    // and reaches 2 after the reset. For which = 0 this also shows that initProgress does not
    // clear a cancel made before it.
    CountingHandler h;
    EXPECT_EQ(Report(h, which), 0);
    EXPECT_EQ(h.hooks, 1);
    h.user_cancel();
    EXPECT_TRUE(h.isCancelled());
    EXPECT_EQ(Report(h, which), kProgressCancelled);
    EXPECT_EQ(h.hooks, 1);
    // Errors still get through.
    EXPECT_EQ(h.reportError(4, 1, nullptr, 0), 7);
    EXPECT_EQ(h.errors, 1);
    h.reset();
    EXPECT_FALSE(h.isCancelled());
    EXPECT_EQ(Report(h, which), 0);
    EXPECT_EQ(h.hooks, 2);
  }
}

TEST(ProgressHandler, InitClearsAbortButKeepsACancelThatArrivesWhileItResets) {
  CountingHandler h;
  // Unlike a cancel, an abort set beforehand is wiped by initProgress, which then runs normally.
  h.abort();
  EXPECT_EQ(h.initProgress(), 0);
  EXPECT_FALSE(h.isAborted());

  h.cancelDuringReset = true;
  h.initProgress();
  h.cancelDuringReset = false;
  EXPECT_TRUE(h.isCancelled());
  // The kept cancel is more than a flag: the next report is refused because of it.
  EXPECT_EQ(h.updateProgress(3, nullptr, 0), kProgressCancelled);
}

TEST(ProgressHandler, ACancelFromAnotherThreadIsNeverLostByInit) {
  // Repeated because each round may interleave differently. Whether the cancel lands before,
  // during or after initProgress, the round has to end cancelled.
  for (int round = 0; round < 200; ++round) {
    CountingHandler h;
    std::atomic<bool> go{false};
    std::thread canceller([&] {
      // Spinning keeps a started thread ready, which brings its cancel close to the initProgress
      // call.
      while (!go.load()) {
      }
      h.user_cancel();
    });
    go.store(true);
    h.initProgress();
    // Only after the join is the cancel certain to have happened, so the flag is read after it.
    canceller.join();
    ASSERT_TRUE(h.isCancelled()) << "round " << round;
  }
}

class ProgressCaptions : public UiUtilsTest {};

TEST_F(ProgressCaptions, CodesMapToLocalizedCaptionsOrNone) {
  // Having no caption is not limited to codes out of range: 5 lies between codes that have one and
  // still gives null.
  for (unsigned long code : {0ul, 5ul, 9ul, 1000ul}) EXPECT_EQ(ProgressHandler::getProgressString(code), nullptr);
  struct Case {
    unsigned long code;
    const char* key;
  };
  for (const Case& c : {Case{1, "kProgressConnecting"}, Case{3, "kProgressGettingFeatures"},
                        Case{8, "kProgressProcessingStatus"}}) {
    CFStringRef caption = ProgressHandler::getProgressString(c.code);
    ASSERT_NE(caption, nullptr);
    // This alone would also pass if both lookups fell back to the raw key, which the check after
    // it rules out.
    EXPECT_EQ(Text(caption), Bidi(c.key));
    EXPECT_NE(Text(caption), c.key);  // the table has it
    CFRelease(caption);
  }
}

class ChasingArrows : public UiUtilsTest {};

TEST_F(ChasingArrows, RowsUnder16PixelsBuildNothing) {
  HostWindow host;
  // From 10 to 25 is 15 pixels, one short of the minimum.
  UI_ChasingArrows arrows(host.window, Rect{10, 10, 25, 200}, true, nullptr, true, nullptr);
  EXPECT_EQ(arrows.getArrowsControl(), nullptr);
  EXPECT_EQ(arrows.getCaptionControl(), nullptr);
  // Both calls must cope with the missing controls, while setCaption reports them with paramErr.
  arrows.show();
  arrows.hide();
  EXPECT_EQ(arrows.setCaption(CFSTR("x"), true), paramErr);
}

TEST_F(ChasingArrows, CaptionTakesAllButTheLast16PixelsOfA16PixelRow) {
  HostWindow host;
  ControlRef placeholder = nullptr;
  Rect place{40, 20, 80, 220};
  // Embedding support lets the placeholder take the caption and arrows as children.
  ASSERT_EQ(CreateUserPaneControl(host.window, &place, kControlSupportsEmbedding, &placeholder), noErr);
  {
    // The inner block ends this object before the placeholder is inspected. Only the top 16 of the
    // 40 pixels are used, 40 to 56; the arrows take the last 16 across, 220 - 16 = 204 to 220, and
    // the caption takes 20 to 204.
    UI_ChasingArrows arrows(host.window, place, false, placeholder, true, CFSTR(""));
    ControlRef caption = arrows.getCaptionControl();
    ControlRef spinner = arrows.getArrowsControl();
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(spinner, nullptr);
    Rect c = Bounds(caption), a = Bounds(spinner);
    EXPECT_EQ((std::vector<int>{c.top, c.left, c.bottom, c.right}), (std::vector<int>{40, 20, 56, 204}));
    EXPECT_EQ((std::vector<int>{a.top, a.left, a.bottom, a.right}), (std::vector<int>{40, 204, 56, 220}));
    ControlRef parent = nullptr;
    GetSuperControl(spinner, &parent);
    EXPECT_EQ(parent, placeholder);
    GetSuperControl(caption, &parent);
    EXPECT_EQ(parent, placeholder);
    ControlFontStyleRec style{};
    GetControlData(caption, 0, kControlFontStyleTag, sizeof style, &style, nullptr);
    EXPECT_EQ(style.size, 10);
    // The size in a font style record counts only when this flag is set, so the value 10 alone
    // would prove nothing.
    EXPECT_TRUE(style.flags & kControlUseSizeMask);

    // The third constructor argument was false, so the arrows start hidden until show.
    EXPECT_FALSE(IsControlVisible(spinner));
    arrows.show();
    EXPECT_TRUE(IsControlVisible(spinner));
    EXPECT_TRUE(IsControlVisible(caption));

    EXPECT_EQ(arrows.setCaption(CFSTR("Connecting"), true), noErr);
    EXPECT_EQ(StaticText(caption), "Connecting");
    // A null caption blanks the text and succeeds; it is not treated as a bad parameter.
    EXPECT_EQ(arrows.setCaption(nullptr, true), noErr);
    EXPECT_EQ(StaticText(caption), "");
  }
  // The arrows went with the object; the placeholder stays.
  UInt16 children = 99;
  CountSubControls(placeholder, &children);
  EXPECT_EQ(children, 0);
  DisposeControl(placeholder);
}

TEST_F(ChasingArrows, WithoutACaptionTheArrowsTakeTheWholeRow) {
  HostWindow host;
  UI_ChasingArrows arrows(host.window, Rect{10, 30, 60, 130}, true, nullptr, false, nullptr);
  ASSERT_NE(arrows.getArrowsControl(), nullptr);
  EXPECT_EQ(arrows.getCaptionControl(), nullptr);
  Rect a = Bounds(arrows.getArrowsControl());
  // The arrows get the full width, 30 to 130, but the height is still 16, 10 to 26, although the
  // given bounds are 50 high.
  EXPECT_EQ((std::vector<int>{a.top, a.left, a.bottom, a.right}), (std::vector<int>{10, 30, 26, 130}));
  EXPECT_TRUE(IsControlVisible(arrows.getArrowsControl()));
}

// Only what the operator can see animates: the credit scrolls while its page
// is shown, the busy ring turns while monitoring runs and its page is shown
// in a window that is not minimised. Anything else would wake the program for nothing.

#include "app/ControllerFakes.h"

#include "app/gui/Main.h"
#include "app/gui/RingProgressBar.h"
#include "app/gui/ScrollingCredit.h"
#include "app/gui/ToolBarPager.h"

#include <QAbstractButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace harrowmark::app::test {
namespace {

// A real window with a fake echo client is shown, and its credit and busy ring are asked whether
// they animate while pages change and the window hides, minimises and returns. ShowPageOf finds
// the ribbon page holding a control and also names another page to switch away to.
class WindowAnimations : public ::testing::Test {
protected:
    WindowAnimations() : Window(std::make_unique<TFakeEchoClient>())
    {
        Window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    // Shows the ribbon page that holds Child; returns the index of another page.
    int ShowPageOf(QWidget* Child)
    {
        QTabWidget* Pages = Control<TToolBarPager>("ToolBarPager1")->Pages();
        int Page = -1;
        for (int I = 0; I < Pages->count(); ++I) {
            // Pages are searched by ancestry, so moving a control to another page does not break
            // the tests.
            if (Pages->widget(I)->isAncestorOf(Child)) Page = I;
        }
        // A fatal assertion cannot be used in a function that returns a value, so the test goes on
        // after a failure here.
        EXPECT_GE(Page, 0);
        Pages->setCurrentIndex(Page);
        // Any index other than the found one will do: page 0 gives 1, page 3 gives 0. The ribbon
        // needs at least two pages.
        return Page == 0 ? 1 : 0;
    }

    template <typename T>
    T* Control(const char* Name)
    {
        T* Found = Window.findChild<T*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }

    T_Main Window;
};

TEST_F(WindowAnimations, TheCreditScrollsOnlyWhileItsPageIsShown)
{
    auto* Credit = Control<TScrollingCredit>("ScrollingCredit1");
    QTabWidget* Pages = Control<TToolBarPager>("ToolBarPager1")->Pages();
    const int OtherPage = ShowPageOf(Credit);
    // Correct only after ShowPageOf, which has left the credit's page as the current one.
    const int CreditPage = Pages->currentIndex();

    Pages->setCurrentIndex(OtherPage);
    EXPECT_FALSE(Credit->isVisible());
    EXPECT_FALSE(Credit->Scrolling()) << "a hidden credit runs no timer";
    Pages->setCurrentIndex(CreditPage);
    EXPECT_TRUE(Credit->Scrolling());
    Pages->setCurrentIndex(OtherPage);
    EXPECT_FALSE(Credit->Scrolling());

    // Back on the credit's page first, so that hiding the window is the only reason left for it to
    // stop.
    Pages->setCurrentIndex(CreditPage);
    Window.hide();
    EXPECT_FALSE(Credit->Scrolling()) << "a hidden window scrolls nothing";
}

TEST_F(WindowAnimations, TheRingTurnsOnlyWhileRunningOnAShownPageOfAWindowNotMinimised)
{
    auto* Ring = Control<TRingProgressBar>("RingProgressBar1");
    QTabWidget* Pages = Control<TToolBarPager>("ToolBarPager1")->Pages();
    const int OtherPage = ShowPageOf(Ring);
    const int RingPage = Pages->currentIndex();
    EXPECT_FALSE(Ring->Animating());
    QTest::mouseClick(Control<QAbstractButton>("Button_Start"), Qt::LeftButton);
    EXPECT_TRUE(Ring->Animating());
    Pages->setCurrentIndex(OtherPage);
    EXPECT_FALSE(Ring->Animating()) << "on a page not shown the ring stands still";
    // Enabled stands for monitoring and Animating for movement, so changing the page may alter
    // only the second.
    EXPECT_TRUE(Ring->isEnabled());
    Pages->setCurrentIndex(RingPage);
    EXPECT_TRUE(Ring->Animating());

    Window.showMinimized();
    // The window system may report minimising and restoring late, so both are waited for. Hiding
    // and showing below take effect within the call and are checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Ring->Animating(); }, 5000)) << "minimised: the ring stands still";
    EXPECT_TRUE(Ring->isEnabled()) << "monitoring goes on";
    Window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ring->Animating(); }, 5000));

    Window.hide();
    EXPECT_FALSE(Ring->Animating());
    Window.show();
    EXPECT_TRUE(Ring->Animating());
    QTest::mouseClick(Control<QAbstractButton>("Button_Stop"), Qt::LeftButton);
    EXPECT_FALSE(Ring->Animating());
}

}  // namespace
}  // namespace harrowmark::app::test

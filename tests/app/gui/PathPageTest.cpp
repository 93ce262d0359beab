// The window's Path page against routers in a row of namespaces: the hop
// table fills in, and a route swapped while it runs gives one memo line and,
// with a route rule, one alert.
#include "icmp/PathNetwork.h"
#include "app/LogTableFiles.h"
#include "db/engine/file/FileTestSupport.h"

#include "app/gui/LiveChart.h"
#include "app/gui/Main.h"
#include "app/gui/NumberBox.h"
#include "app/gui/PathPage.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace harrowmark::app::test {
namespace {

// Runs the real window inside a network of namespaces whose route can be swapped in mid-test. The
// test sets a route rule, starts the path page and polls the hop table until the first route is
// complete, then swaps the route and follows the change through table, alert, memo, graph and log
// table. The helpers read the table by row and column and accept one that is still filling up, so
// they can be used as the condition of a wait.
class PathPageInNetwork : public icmp::testing::PathNetwork {
protected:
    static QString Cell(const QTableWidget& Grid, int Row, int Column)
    {
        // An item may not exist yet while the table fills; it then reads as empty text.
        const QTableWidgetItem* item = Grid.item(Row, Column);
        return item ? item->text() : QString();
    }
    static bool Rows(const QTableWidget& Grid, const QStringList& Addresses)
    {
        // Comparing the counts first keeps the index into Addresses in range, and tells a shorter
        // route from the beginning of a longer one.
        if (Grid.rowCount() != Addresses.size()) return false;
        for (int row = 0; row < Grid.rowCount(); ++row) {
            // Compares the end of the cell, so text in front of the address is allowed.
            if (!Cell(Grid, row, 1).endsWith(Addresses[row])) return false;
        }
        return true;
    }
};

TEST_F(PathPageInNetwork, ShowsEveryHopAndPutsARouteChangeInTheMemoAndTheRouteTable)
{
    cairn::testing::TTempFolder Folder;
    CreateLogTable(Folder.Path());
    // Declared before the window and so destroyed after it: the window is built, used and closed
    // while this object exists.
    icmp::testing::TInsideNamespace inside(*Client);
    T_Main Window(nullptr, Folder.Path());
    Window.show();
    Window.findChild<QLineEdit*>("Edit1")->setText(HostAddress);
    // A route rule for the monitored host: Start applies it (Stop keeps the host).
    std::vector<QString> Notified;
    Window.Notify = [&Notified](const QString&, const QString& Body) { Notified.push_back(Body); };
    // One change is enough for the rule, and it has to hold for one round.
    Window.findChild<TNumberBox*>("Edit_Alert_route_warn")->SetText("1");
    Window.findChild<TNumberBox*>("Edit_Alert_route_raise")->SetText("1");
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Stop"), Qt::LeftButton);
    auto* pager = Window.findChild<QTabWidget*>("OfficePager1");
    pager->setCurrentWidget(&Window.Path());
    EXPECT_EQ(pager->tabText(pager->currentIndex()), "Path");
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Path"), Qt::LeftButton);
    ASSERT_TRUE(Window.Path().Running());
    auto* grid = Window.findChild<QTableWidget*>("Grid_Path");
    const QStringList before{"10.201.1.1", "10.201.2.2", "10.201.3.2", HostAddress};
    // Waits for more than the addresses: the last hop's column 2 must read 3, so several rounds
    // are in before the other cells are checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(*grid, before) && Cell(*grid, 3, 2) == "3"; }, 20000));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(Cell(*grid, row, 0), QString::number(row + 1));
        EXPECT_EQ(Cell(*grid, row, 3), "0.0") << row;
        EXPECT_EQ(Cell(*grid, row, 10), "") << row;
        EXPECT_FALSE(grid->item(row, 9)->data(Qt::DecorationRole).value<QPixmap>().isNull()) << row;
    }
    ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
    EXPECT_TRUE(Window.grab().save(QString(HARROWMARK_ARTIFACTS) + "/path-page.png"));

    SwapRoute();
    const QStringList after{"10.201.1.1", "10.201.5.2", HostAddress};
    // The new route has 3 hops instead of 4, so the old last row must be gone as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(*grid, after); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Notified.empty(); }, 20000));
    // Comparing the whole list shows that one change gave one alert and nothing else.
    EXPECT_EQ(Notified, std::vector<QString>{QString("ALERT warning 1 route changes in the last 10 rounds >= 1 on ") +
                                             HostAddress});
    // The button that started the path page also stops it.
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Path"), Qt::LeftButton);
    EXPECT_FALSE(Window.Path().Running());
    // Lets events that are already queued be handled before the memo is read.
    QTest::qWait(0);
    const QString memo = Window.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
    EXPECT_EQ(memo, "Route changed: 10.201.1.1 10.201.2.2 10.201.3.2 10.201.4.2 -> 10.201.1.1 10.201.5.2 10.201.4.2")
        << memo.toStdString();
    EXPECT_EQ(Window.findChild<QPlainTextEdit*>("Memo2")->toPlainText(), "");
    // The change is marked on the graph even though the monitor itself was stopped.
    EXPECT_EQ(Window.findChild<TLiveChart*>("Chart1")->RouteMarks().Positions().size(), 1u);
    EXPECT_EQ(LogRows(Folder.Path(), {"Id", "Host", "OldRoute", "NewRoute"}, "harrowmark_routes"),
              (std::vector<std::vector<std::string>>{{"1", HostAddress, "10.201.1.1 10.201.2.2 10.201.3.2 10.201.4.2",
                                                      "10.201.1.1 10.201.5.2 10.201.4.2"}}));
}

}  // namespace
}  // namespace harrowmark::app::test

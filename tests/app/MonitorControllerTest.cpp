/*
 * Drives a TMonitorController through fakes of its window, echo client, timer and locale, so no
 * network is needed. A test queues what the next ping should yield in Client.Script and fires the
 * timer; the controller pings, counts the outcome and writes captions, labels, memos, graph
 * points, table rows and alerts, which the test reads back from the fakes. A script entry can also
 * carry a callback that runs while the ping waits, which stages a Start, a Stop or a second tick
 * in mid-exchange. The counters outlast a Start, so the figures a test expects build on its
 * earlier ticks.
 */
#include "ControllerFakes.h"

#include "app/core/MonitorController.h"
#include "platform/net/NetExceptions.h"

#include <gtest/gtest.h>

namespace harrowmark::app::test {
namespace {

using icmp::TReplyStatusTypes;

// GoogleTest builds a new fixture for each test, so counters, script and window contents never
// leak from one test to the next.
class MonitorController : public ::testing::Test {
protected:
    // One tick that delivers the given outcome.
    void Tick(const icmp::TReplyStatus& Status)
    {
        // The entry must be queued before Fire, because the ping takes its outcome from the script
        // while the tick runs. Tests may tick without a Start: Fire reaches the controller even
        // when the timer was never enabled.
        Client.Script.push_back({Status, {}, {}});
        Timer.Fire();
    }
    void TickFailing(const std::string& Error)
    {
        // An entry with an error text in second place makes the exchange fail instead of giving a
        // reply.
        Client.Script.push_back({{}, Error, {}});
        Timer.Fire();
    }

    TFakeWindow Window;
    TFakeEchoClient Client;
    TFakeTimer Timer;
    TFakeLocale Locale;
    // Declared last on purpose: the controller refers to the four fakes, so they must be built
    // before it and destroyed after it, when its destructor clears the callbacks on the timer and
    // the client.
    TMonitorController Controller{{Window, Client, Timer, Locale}};
};

TEST_F(MonitorController, StartAppliesTheSettingsAndRunsTheTimer)
{
    Window.Host = "example.test";
    // Replaces the whole settings map, so the values checked below can only come from here and not
    // from the fake's defaults.
    Window.Settings = {
        {TIntegerSetting::TimeOut, 1500}, {TIntegerSetting::PacketSize, 64}, {TIntegerSetting::Interval, 2500}};
    Controller.Button_StartClick();

    EXPECT_EQ(Client.Host(), "example.test");
    EXPECT_EQ(Client.ReceiveTimeout, 1500);
    EXPECT_EQ(Client.PacketSize, 64);
    EXPECT_EQ(Timer.Interval(), 2500);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_TRUE(Window.Busy);
    EXPECT_EQ(Window.Label(TLabel::StartTime), "14/12/2026 13:00:00");
    EXPECT_EQ(Window.WindowCaption, "Harrowmark : example.test");
    EXPECT_EQ(Window.RibbonCaption, "Harrowmark : example.test");
    // Start arms the timer and sends nothing itself. A ping at this point would also take a script
    // entry that a test meant for its first tick.
    EXPECT_EQ(Client.Pings, 0) << "the first tick comes one interval later";

    Controller.Button_StopClick();
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_FALSE(Window.Busy);
}

TEST_F(MonitorController, TickPingsWithAnEmptyPayloadAndTheClientsOwnCounter)
{
    Controller.Button_StartClick();
    Tick(Reply(TReplyStatusTypes::rsEcho, 23));
    EXPECT_EQ(Client.Pings, 1);
    EXPECT_EQ(Client.LastBuffer, "");
    EXPECT_EQ(Client.LastSequenceID, 0);
}

// One outcome and what the window must show for it. Received tells whether it counts as received
// or as lost; there is no third group.
struct TOutcomeCase {
    TReplyStatusTypes Type;
    std::uint32_t RoundTrip;
    std::int32_t Bytes;
    const char* From;
    const char* To;
    const char* Caption;
    const char* MemoLine;
    bool Received;
};

TEST_F(MonitorController, EveryOutcomeClassGetsItsStatusWordAndCaption)
{
    // The memo line is host, status word, sender and receiver parted by one blank, then round trip
    // and bytes with two blanks before each. A redirect has an empty status word, which leaves two
    // blanks after the host and no parentheses in the caption. Just the echo puts its time into
    // the caption.
    const TOutcomeCase Cases[] = {
        {TReplyStatusTypes::rsEcho, 23, 32, "192.0.2.7", "198.51.100.4", "Harrowmark : 192.0.2.7 (Echo 23ms)",
         "192.0.2.7 Echo 192.0.2.7 198.51.100.4  23  32", true},
        {TReplyStatusTypes::rsTimeOut, 4001, 0, "0.0.0.0", "0.0.0.0", "Harrowmark : 192.0.2.7 (TimeOut)",
         "192.0.2.7 TimeOut 0.0.0.0 0.0.0.0  4001  0", false},
        {TReplyStatusTypes::rsError, 5, 8, "203.0.113.1", "198.51.100.4", "Harrowmark : 192.0.2.7 (Error)",
         "192.0.2.7 Error 203.0.113.1 198.51.100.4  5  8", false},
        {TReplyStatusTypes::rsErrorUnreachable, 7, 64, "203.0.113.1", "198.51.100.4",
         "Harrowmark : 192.0.2.7 (Unreachable)", "192.0.2.7 Unreachable 203.0.113.1 198.51.100.4  7  64", false},
        {TReplyStatusTypes::rsErrorTTLExceeded, 9, 64, "203.0.113.1", "198.51.100.4",
         "Harrowmark : 192.0.2.7 (TTLExceeded)", "192.0.2.7 TTLExceeded 203.0.113.1 198.51.100.4  9  64", false},
        {TReplyStatusTypes::rsRedirect, 11, 28, "203.0.113.1", "198.51.100.4", "Harrowmark : 192.0.2.7",
         "192.0.2.7  203.0.113.1 198.51.100.4  11  28", false},
    };
    Controller.Button_StartClick();
    // The cases run on one controller, so the totals accumulate: after the sixth case they are 6
    // sent, 1 received and 5 lost. A new case needs no change here as long as its Received flag is
    // right.
    std::int32_t Sent = 0, Received = 0, Lost = 0;
    for (const TOutcomeCase& Case : Cases) {
        // Names the failing case by its memo line, since the checks below are the same lines for
        // all of them.
        SCOPED_TRACE(Case.MemoLine);
        Tick(Reply(Case.Type, Case.RoundTrip, Case.Bytes, Case.From, Case.To));
        ++Sent;
        (Case.Received ? Received : Lost) += 1;
        EXPECT_EQ(Window.WindowCaption, Case.Caption);
        EXPECT_EQ(Window.RibbonCaption, Case.Caption);
        EXPECT_EQ(Window.LogMemo.back(), Case.MemoLine);
        EXPECT_EQ(Window.Graph.back(), Case.RoundTrip) << "every outcome is a graph point";
        EXPECT_EQ(Window.Label(TLabel::Sent), std::to_string(Sent));
        EXPECT_EQ(Window.Label(TLabel::Received), std::to_string(Received));
        EXPECT_EQ(Window.Label(TLabel::Lost), std::to_string(Lost));
    }
    EXPECT_EQ(Window.LogMemo.size(), std::size(Cases));
    EXPECT_TRUE(Window.ErrorMemo.empty());
}

TEST_F(MonitorController, StatisticsCountEchoesAndLossesAndKeepTheMinimumAt1000)
{
    Controller.ShowInitialStatistics();
    // Before the first outcome the loss label is a bare 0, without decimals or a percent sign.
    EXPECT_EQ(Window.Label(TLabel::LostPercent), "0");
    EXPECT_EQ(Window.Label(TLabel::Min), "1000");
    EXPECT_EQ(Window.Label(TLabel::Max), "0");

    // The separator is changed between ticks to show that it is read whenever the labels are
    // written, not once at construction.
    Locale.Separator = ",";
    Tick(Reply(TReplyStatusTypes::rsEcho, 1200));
    EXPECT_EQ(Window.Label(TLabel::LostPercent), "0,00%");
    // The minimum starts at 1000 and can only fall, so a monitor that has seen just slow echoes
    // keeps showing 1000.
    EXPECT_EQ(Window.Label(TLabel::Min), "1000") << "no echo beat 1000 ms yet";
    EXPECT_EQ(Window.Label(TLabel::Max), "1200");

    Locale.Separator = ".";
    Tick(Reply(TReplyStatusTypes::rsTimeOut, 4000, 0, "0.0.0.0", "0.0.0.0"));
    Tick(Reply(TReplyStatusTypes::rsEcho, 1500));
    EXPECT_EQ(Window.Label(TLabel::Sent), "3");
    EXPECT_EQ(Window.Label(TLabel::Received), "2");
    EXPECT_EQ(Window.Label(TLabel::Lost), "1");
    // One loss in three outcomes is 33.33%. The echo further down makes it one in four, hence
    // 25.00%.
    EXPECT_EQ(Window.Label(TLabel::LostPercent), "33.33%");
    EXPECT_EQ(Window.Label(TLabel::Min), "1000");
    // The timeout's 4000 ms would have become the maximum if it were taken as a round trip, so the
    // limits follow echoes alone.
    EXPECT_EQ(Window.Label(TLabel::Max), "1500") << "a timeout's wait is no round trip";

    Tick(Reply(TReplyStatusTypes::rsEcho, 23));
    EXPECT_EQ(Window.Label(TLabel::Min), "23");
    EXPECT_EQ(Window.Label(TLabel::Max), "1500");
    EXPECT_EQ(Window.Label(TLabel::LostPercent), "25.00%");
}

TEST_F(MonitorController, AFailedExchangeGoesToTheErrorMemoAndTheTimerKeepsRunning)
{
    Controller.Button_StartClick();
    Tick(Reply(TReplyStatusTypes::rsEcho, 23));
    TickFailing("Socket Error # 11001\r\nHost not found.");

    // The carriage return and the line feed each become one blank, which is why two blanks stand
    // after the number.
    const std::string Text = "Socket Error # 11001  Host not found.";
    ASSERT_EQ(Window.ErrorMemo, std::vector<std::string>{Text});
    EXPECT_EQ(Window.RibbonCaption, "Harrowmark : 192.0.2.7 " + Text);
    EXPECT_EQ(Window.WindowCaption, "Harrowmark : 192.0.2.7 (Echo 23ms)") << "the window caption keeps its text";
    // The request was counted as sent although the exchange failed. The label still says 1 because
    // a failed tick ends without refreshing it, and it jumps to 3 with the next good outcome.
    EXPECT_EQ(Controller.Statistics().SentCount, 2);
    EXPECT_EQ(Window.Label(TLabel::Sent), "1") << "labels are not refreshed";
    // A failed exchange has no round trip, so it adds no graph point, unlike a timeout.
    EXPECT_EQ(Window.Graph.size(), 1u);
    EXPECT_TRUE(Timer.Enabled());

    Tick(Reply(TReplyStatusTypes::rsEcho, 25));
    EXPECT_EQ(Client.Pings, 3) << "the next tick tries again";
    EXPECT_EQ(Window.Label(TLabel::Sent), "3");
}

TEST_F(MonitorController, LineBreaksAnywhereInAnErrorBecomeBlanks)
{
    // Covers a lone line feed, a lone carriage return and both orders of the pair. Characters are
    // replaced one for one, so the text keeps its length and a pair gives two blanks.
    TickFailing("a\nb\r\nc\rd\n\r");
    EXPECT_EQ(Window.ErrorMemo.back(), "a b  c d  ");
}

TEST_F(MonitorController, AFailingRowWriteIsReportedAndTheOutcomeStillCounts)
{
    Window.Checked[TCheckBox::UpdateDB] = true;  // the log table is not open
    Controller.ShowInitialStatistics();
    Controller.Button_StartClick();
    Tick(Reply(TReplyStatusTypes::rsEcho, 23));
    Tick(Reply(TReplyStatusTypes::rsTimeOut, 4000, 0, "0.0.0.0", "0.0.0.0"));

    EXPECT_EQ(Window.WindowCaption, "Harrowmark : 192.0.2.7 (TimeOut)");
    EXPECT_EQ(Window.LogMemo.size(), 2u);
    // One error for each of the two outcomes: a failed write neither stops later attempts nor
    // unchecks the box.
    EXPECT_EQ(Window.ErrorMemo, (std::vector<std::string>{cairn::SDataSetClosed, cairn::SDataSetClosed}));
    // The ribbon carries the write error while the window caption carries the outcome, so the two
    // differ after such a tick.
    EXPECT_EQ(Window.RibbonCaption, std::string("Harrowmark : 192.0.2.7 ") + cairn::SDataSetClosed);
    EXPECT_EQ(Window.Graph, (std::vector<double>{23, 4000}));
    // One echo of 23 ms and one timeout: the labels must be refreshed in spite of the write error,
    // unlike after a failed exchange.
    const std::pair<TLabel, const char*> Labels[] = {{TLabel::Sent, "2"}, {TLabel::Received, "1"}, {TLabel::Lost, "1"}, {TLabel::LostPercent, "50.00%"}, {TLabel::Min, "23"}, {TLabel::Max, "23"}};
    for (const auto& [Label, Text] : Labels) EXPECT_EQ(Window.Label(Label), Text);
}

TEST_F(MonitorController, StartRefusesANegativeTimeoutAndChangesNothing)
{
    // A first, valid Start gives the client a host and a timeout of 4000 ms, the values that must
    // survive the refusals.
    Controller.Button_StartClick();
    Window.Host = "198.51.100.9";
    // The second value is the smallest 32-bit integer. It is written as a difference because
    // 2147483648 does not fit an int before the minus sign is applied.
    for (const std::int32_t TimeOut : {-1, -2147483647 - 1}) {
        Window.Settings[TIntegerSetting::TimeOut] = TimeOut;
        try {
            Controller.Button_StartClick();
            ADD_FAILURE() << TimeOut << " accepted";
        } catch (const ESettingRefused& Error) {
            EXPECT_EQ(Error.what(), "Timeout must be 0 msecs or more, not " + std::to_string(TimeOut));
        }
        // The client keeps the old host although the window already holds the new one, so the
        // timeout has to be checked before any setting is applied.
        EXPECT_EQ(Client.Host(), "192.0.2.7");
        EXPECT_EQ(Client.ReceiveTimeout, 4000);
    }
    Window.Settings[TIntegerSetting::TimeOut] = 0;
    Controller.Button_StartClick();
    EXPECT_EQ(Client.ReceiveTimeout, 0) << "0 waits for nothing but what is already there";
}

TEST_F(MonitorController, ARefusedEchoSocketShowsWhatLetsTheProgramPing)
{
    Controller.Button_StartClick();
    // The fourth place of a script entry holds an exception that the ping throws as it is, so the
    // controller can tell its type and not just its text.
    Client.Script.push_back({{}, {}, {}, std::make_exception_ptr(platform::ENetAccessDenied())});
    Timer.Fire();
    const std::string Text = "Socket Error # 10013  Access denied.";
    // The refusal gives two memo entries, the error and then the hint. The ribbon takes the first
    // alone.
    EXPECT_EQ(Window.ErrorMemo, (std::vector<std::string>{Text, platform::ENetAccessDenied::Hint()}));
    EXPECT_EQ(Window.RibbonCaption, "Harrowmark : 192.0.2.7 " + Text) << "the caption keeps to the error";
    EXPECT_NE(std::string(platform::ENetAccessDenied::Hint()).find("ping_group_range"), std::string::npos);

    // The diagnosis is offered once per Start, for any socket error, and
    // not for other failures.
    EXPECT_EQ(Window.DiagnosisOffers, std::vector<std::string>{Text});
    Client.Script.push_back({{}, {}, {}, std::make_exception_ptr(platform::ENetAccessDenied())});
    Timer.Fire();
    // The same error in the same run is not offered again; the count stays at one until Start is
    // pressed.
    EXPECT_EQ(Window.DiagnosisOffers.size(), 1u);
    Controller.Button_StartClick();
    // This failure is no socket error and comes first after Start, which shows two things: it
    // brings no offer, and it does not use up the one that the socket error below still gets.
    Client.Script.push_back({{}, {}, {}, std::make_exception_ptr(std::runtime_error("Package Size Too Big."))});
    Timer.Fire();
    EXPECT_EQ(Window.DiagnosisOffers.size(), 1u);
    Client.Script.push_back({{}, {}, {}, std::make_exception_ptr(platform::ENetSocketError(11001))});
    Timer.Fire();
    EXPECT_EQ(Window.DiagnosisOffers,
              (std::vector<std::string>{Text, "Socket Error # 11001  Host not found."}));
}

TEST_F(MonitorController, AnotherSlowThresholdBeginsTheFiguresAnewAndTheSameKeepsThem)
{
    Controller.Button_StartClick();
    Tick(Reply(TReplyStatusTypes::rsEcho, 150));
    Tick(Reply(TReplyStatusTypes::rsEcho, 50));
    EXPECT_EQ(Window.ShownRun.Outcomes, 2u);
    // With the default threshold of 100 ms, the echo of 150 is slow and the one of 50 is not: one
    // of two is 50%.
    EXPECT_EQ(Window.ShownRun.SlowPercent, 50.0);
    EXPECT_EQ(Window.Shown.SlowPercent, 50.0);
    Controller.SetSlowThreshold(100);
    EXPECT_EQ(Controller.RunStatistics().Summary().Outcomes, 2u) << "the default again: nothing changes";
    // A changed threshold empties both the whole run and the moving window, because outcomes
    // judged by the old limit can't be mixed with those judged by the new one. The echo of 50 ms
    // is then slow against 40, so the share is 100%.
    Controller.SetSlowThreshold(40);
    EXPECT_EQ(Controller.RunStatistics().Summary().Outcomes, 0u);
    EXPECT_EQ(Controller.WindowStatistics().Summary().Outcomes, 0u);
    Tick(Reply(TReplyStatusTypes::rsEcho, 50));
    EXPECT_EQ(Window.ShownRun.SlowPercent, 100.0);
    EXPECT_EQ(Window.Shown.SlowThresholdMs, 40.0);
}

TEST_F(MonitorController, AnOutcomeBelongsToTheHostItsRequestWentTo)
{
    Controller.Button_StartClick();
    // The callback changes the host and presses Start while the first request is still waiting.
    // The reply must carry the host as it was when the request left, so the controller has to
    // remember it before it pings.
    Client.Script.push_back({Reply(TReplyStatusTypes::rsTimeOut, 3015, 0, "0.0.0.0", "0.0.0.0"), {}, [this] {
                                 Window.Host = "127.0.0.1";
                                 Controller.Button_StartClick();  // pressed during the wait
                             }});
    Client.Script.push_back({{}, "Socket Error # 10013\r\nAccess denied.", [this] {
                                 Window.Host = "198.51.100.9";
                                 Controller.Button_StartClick();
                             }});
    Timer.Fire();
    EXPECT_EQ(Window.LogMemo.back(), "192.0.2.7 TimeOut 0.0.0.0 0.0.0.0  3015  0");
    EXPECT_EQ(Window.WindowCaption, "Harrowmark : 192.0.2.7 (TimeOut)");
    Timer.Fire();
    EXPECT_EQ(Window.RibbonCaption, "Harrowmark : 127.0.0.1 Socket Error # 10013  Access denied.");
}

TEST_F(MonitorController, AnOpenLogTableGetsOneRowPerOutcome)
{
    TFakeLogTable Table;
    // The table lives on the test's stack, so the controller borrows it and must not delete it.
    Controller.SetLogTable(&Table);
    Window.Checked[TCheckBox::UpdateDB] = true;
    Controller.Button_StartClick();
    Tick(Reply(TReplyStatusTypes::rsEcho, 23));
    // Bytes and sender are given and the receiver is left to its default. A row is written for
    // losses as well as for echoes.
    Tick(Reply(TReplyStatusTypes::rsErrorUnreachable, 40, 64, "203.0.113.1"));

    ASSERT_EQ(Table.Rows.size(), 2u);
    const TLogRow& Echo = Table.Rows[0];
    EXPECT_EQ(Echo.Host, "192.0.2.7");
    EXPECT_EQ(Echo.Status, "Echo");
    EXPECT_EQ(Echo.FromIpAddress, "192.0.2.7");
    EXPECT_EQ(Echo.ToIpAddress, "198.51.100.4");
    EXPECT_EQ(Echo.MsRoundTripTime, 23);
    EXPECT_EQ(Echo.BytesReceived, 32);
    EXPECT_EQ(Table.Rows[1].Status, "Unreachable");
    EXPECT_TRUE(Window.ErrorMemo.empty());

    // Taking the table away while the box is still checked gives the same error as never having
    // set one.
    Controller.SetLogTable(nullptr);
    Tick(Reply(TReplyStatusTypes::rsEcho, 23));
    EXPECT_EQ(Window.ErrorMemo, std::vector<std::string>{cairn::SDataSetClosed});
}

TEST_F(MonitorController, UncheckedBoxesLeaveMemoGraphAndTableAlone)
{
    TFakeLogTable Table;
    Controller.SetLogTable(&Table);
    for (auto& [Box, Checked] : Window.Checked) Checked = false;
    Tick(Reply(TReplyStatusTypes::rsEcho, 23));
    // Calls the client's status callback directly, since status texts arrive outside a tick. They
    // reach the memo by the UpdateVerbose box.
    Client.OnStatus(Client, 1, "status text");

    EXPECT_TRUE(Window.LogMemo.empty());
    EXPECT_TRUE(Window.Graph.empty());
    EXPECT_TRUE(Table.Rows.empty());
    EXPECT_EQ(Window.Label(TLabel::Received), "1") << "the statistics still count";

    Window.Checked[TCheckBox::UpdateVerbose] = true;
    Client.OnStatus(Client, 1, "status text");
    EXPECT_EQ(Window.LogMemo, std::vector<std::string>{"status text"});
}

TEST_F(MonitorController, ATickDueDuringAWaitStartsNoSecondExchange)
{
    Controller.Button_StartClick();
    // The inner Fire arrives while the outer ping has not returned. The controller must drop that
    // tick before it counts or sends, or SentCount would be 2.
    Client.Script.push_back({Reply(TReplyStatusTypes::rsEcho, 23), {}, [this] {
                                 Timer.Fire();  // the nested message pump runs a due tick
                             }});
    Timer.Fire();

    EXPECT_EQ(Client.Pings, 1);
    EXPECT_EQ(Controller.Statistics().SentCount, 1) << "a skipped tick sends nothing";
    // The guard must be released once the exchange ends, or later ticks would all be skipped; the
    // next Tick proves that they run.
    EXPECT_FALSE(Controller.ExchangeRunning());
    Tick(Reply(TReplyStatusTypes::rsEcho, 24));
    EXPECT_EQ(Client.Pings, 2) << "the next tick after the exchange runs";
}

TEST_F(MonitorController, StopDuringAWaitLetsTheExchangeFinish)
{
    Controller.Button_StartClick();
    // Stop ends the ticking, not the request already out: its reply is still shown and counted,
    // and finishing it must not enable the timer again.
    Client.Script.push_back({Reply(TReplyStatusTypes::rsEcho, 23), {}, [this] { Controller.Button_StopClick(); }});
    Timer.Fire();

    EXPECT_FALSE(Timer.Enabled());
    EXPECT_FALSE(Window.Busy);
    EXPECT_EQ(Window.WindowCaption, "Harrowmark : 192.0.2.7 (Echo 23ms)");
    EXPECT_EQ(Controller.Statistics().ReceivedCount, 1);
}

TEST_F(MonitorController, StartWhileRunningKeepsTheCountersAndTakesTheNewSettings)
{
    Controller.Button_StartClick();
    Tick(Reply(TReplyStatusTypes::rsEcho, 23));
    Window.Host = "198.51.100.9";
    Window.Settings[TIntegerSetting::Interval] = 1000;
    Controller.Button_StartClick();

    EXPECT_EQ(Timer.Interval(), 1000);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_TRUE(Window.Busy);
    // Start puts the bare host back into the caption until the first outcome of the new host
    // arrives.
    EXPECT_EQ(Window.WindowCaption, "Harrowmark : 198.51.100.9");
    EXPECT_EQ(Controller.Statistics().SentCount, 1) << "Start does not reset the counters";
    EXPECT_EQ(Controller.Statistics().ReceivedCount, 1);
}

TEST_F(MonitorController, DestroyingTheControllerUnhooksTheTimerAndClient)
{
    {
        // A second controller hooks the same timer and client. Its destructor must leave the
        // callbacks empty, or a later tick would call into a destroyed object.
        TMonitorController Other{{Window, Client, Timer, Locale}};
    }
    EXPECT_FALSE(Timer.OnTimer);
    EXPECT_FALSE(Client.OnReply);
    EXPECT_FALSE(Client.OnStatus);
}

// The window applies the alert settings again at every Start.
class MonitorAlerts : public MonitorController {
protected:
    void Start()
    {
        // The rule is parsed anew at each call, so the controller must see that an equal rule is
        // no change and keep its state. It turns critical at 5% loss over the last 10 outcomes;
        // raise=2 and clear=2 ask for two outcomes in a row beyond or below the limit.
        Controller.SetAlertRules({ParseAlertRule("loss:10 crit=5 raise=2 clear=2")});
        Controller.Button_StartClick();
    }
    void Ticks(int Count, TReplyStatusTypes Type)
    {
        for (int I = 0; I < Count; ++I) {
            Tick(Type == TReplyStatusTypes::rsEcho ? Reply(Type, 23) : Reply(Type, 4000, 0, "0.0.0.0", "0.0.0.0"));
        }
    }
};

TEST_F(MonitorAlerts, OneOutageRaisesOneAlertHoweverOftenStartIsPressed)
{
    Start();
    Ticks(3, TReplyStatusTypes::rsTimeOut);
    const std::string Raised = "ALERT critical loss 100.00% >= 5.00% of the last 10 on 192.0.2.7";
    ASSERT_EQ(Window.Alerts, std::vector<std::string>{Raised});
    // A Start before each further timeout would raise the alert again if Start reset the rule.
    for (int I = 0; I < 3; ++I) {
        Start();
        Ticks(1, TReplyStatusTypes::rsTimeOut);
    }
    EXPECT_EQ(Window.Alerts.size(), 1u) << Window.Alerts.back();
    // Three timeouts before the loop and one in each of its three rounds make six.
    EXPECT_EQ(Controller.WindowStatistics().Summary().Outcomes, 6u) << "the same host keeps its window";

    // Eleven echoes are the least that clears the alert. After nine, one timeout is left among the
    // last 10, or 10%; the tenth gives the first 0%, and the eleventh gives the second that
    // clear=2 needs.
    Ticks(11, TReplyStatusTypes::rsEcho);
    ASSERT_EQ(Window.Alerts.size(), 2u);
    EXPECT_EQ(Window.Alerts[0], Raised);
    // Compares the beginning alone, because the text goes on with how long the alert lasted.
    EXPECT_EQ(Window.Alerts[1].rfind("CLEAR loss 0.00% < 5.00% of the last 10 on 192.0.2.7 after ", 0), 0u)
        << Window.Alerts[1];
}

TEST_F(MonitorAlerts, AnotherHostStartsAWindowAndAlertsOfItsOwn)
{
    Start();
    Ticks(3, TReplyStatusTypes::rsTimeOut);
    ASSERT_EQ(Window.Alerts.size(), 1u);

    // Start with another host while a request to the old one is out: its
    // outcome counts in the old host's figures, not the new window.
    Client.Script.push_back({Reply(TReplyStatusTypes::rsTimeOut, 4000, 0, "0.0.0.0", "0.0.0.0"), {}, [this] {
                                 Window.Host = "198.51.100.7";
                                 Start();
                             }});
    Timer.Fire();
    // The late timeout belongs to the old host, so the new host's window stays empty. The lifetime
    // counters still take it: three losses before and this one make four.
    EXPECT_EQ(Window.Shown.Outcomes, 0u);
    EXPECT_EQ(Controller.WindowStatistics().Summary().Outcomes, 0u);
    EXPECT_EQ(Controller.RunStatistics().Summary().Outcomes, 0u) << "the whole run is the new host's too";
    EXPECT_EQ(Controller.Alerts().Level(), TAlertLevel::Ok);
    EXPECT_EQ(Controller.Statistics().LostCount, 4) << "the counters take every outcome";

    Ticks(3, TReplyStatusTypes::rsEcho);
    EXPECT_EQ(Window.Shown.Outcomes, 3u);
    EXPECT_EQ(Window.ShownRun.Outcomes, 3u);
    EXPECT_EQ(Window.Shown.LossPercent, 0.0);
    // The count also shows that leaving the old host writes no CLEAR line for its open alert.
    EXPECT_EQ(Window.Alerts.size(), 1u) << "a healthy host is blamed for nothing: " << Window.Alerts.back();
    // After three echoes, the first timeout gives 1 of 4, or 25%, and the second 2 of 5, or 40%.
    // The alert comes with the second because of raise=2, hence 40.00% in the text.
    Ticks(2, TReplyStatusTypes::rsTimeOut);
    EXPECT_EQ(Window.Alerts.back(), "ALERT critical loss 40.00% >= 5.00% of the last 10 on 198.51.100.7");
}

// The window's path rounds step the route rule under the monitored host; the
// outcomes step the other rules only.
TEST_F(MonitorAlerts, PathRoundsStepTheRouteRuleOnly)
{
    // Neither rule names raise or clear, and one step is then enough both ways.
    Controller.SetAlertRules({ParseAlertRule("route:2 warn=1"), ParseAlertRule("run warn=1")});
    Controller.Button_StartClick();
    Controller.RouteRound(false);
    Controller.RouteRound(true);
    ASSERT_EQ(Window.Alerts, std::vector<std::string>{"ALERT warning 1 route changes in the last 2 rounds >= 1 on 192.0.2.7"});
    Ticks(1, TReplyStatusTypes::rsEcho);
    EXPECT_EQ(Window.Alerts.size(), 1u) << "an outcome steps no route rule";
    // After this round the last two still hold the change. The next unchanged round pushes it out,
    // the count falls to 0 and the alert clears.
    Controller.RouteRound(false);
    Controller.RouteRound(false);
    ASSERT_EQ(Window.Alerts.size(), 2u);
    EXPECT_EQ(Window.Alerts[1].rfind("CLEAR 0 route changes in the last 2 rounds < 1 on 192.0.2.7 after ", 0), 0u);
}

}  // namespace
}  // namespace harrowmark::app::test

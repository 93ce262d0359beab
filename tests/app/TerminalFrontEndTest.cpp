// The terminal front-end: its command line, its window operations, the Qt
// interval timer it shares with the desktop window, and (as root) the
// harrowmark-term program itself against 127.0.0.1.

#include "LogTableFiles.h"
#include "ManPageAgreement.h"
#include "ProbePeers.h"
#include "icmp/NetNamespace.h"
#include "icmp/PathNetwork.h"
#include "db/engine/file/FileTestSupport.h"
#include "app/core/LogTable.h"
#include "app/core/ProbeTarget.h"
#include "app/runtime/QtIntervalTimer.h"
#include "app/core/PathTable.h"
#include "app/term/TermOptions.h"
#include "app/term/MetricsBoard.h"
#include "app/term/TerminalWindow.h"
#include "platform/net/NetExceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <grp.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <csignal>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

namespace harrowmark::app {
namespace {

TEST(TermOptions, DefaultsAreTheWindowsAndEveryOptionIsRead)
{
    // One bare argument is taken as the host, and each other field keeps its default, so a changed
    // default shows up here first. Interval and TimeOut are in milliseconds, and an unset Count
    // means the run has no end of its own.
    const TTermOptions Defaults = ParseTermOptions({"192.0.2.7"});
    EXPECT_EQ(Defaults.Host, "192.0.2.7");
    EXPECT_EQ(Defaults.Interval, 5000);
    EXPECT_EQ(Defaults.TimeOut, 4000);
    EXPECT_EQ(Defaults.PacketSize, 32);
    EXPECT_FALSE(Defaults.Count.has_value());
    EXPECT_TRUE(Defaults.UpdateDB);
    EXPECT_TRUE(Defaults.UpdateMemo);
    EXPECT_EQ(Defaults.Dir, "");

    // Both spellings are mixed on purpose: a value as the next argument and a value after an
    // equals sign. A timeout of 0 is accepted here, whereas BadCommandLinesAreRefused expects a
    // size or count of 0 to be refused. The folder with a blank in it must arrive as one piece,
    // because the arguments come already split.
    const TTermOptions All = ParseTermOptions({"--interval", "1000", "--timeout=0", "--size", "99", "--count", "3",
                                               "--no-db", "--no-memo", "--dir", "/tmp/x y", "host.example"});
    EXPECT_EQ(All.Interval, 1000);
    EXPECT_EQ(All.TimeOut, 0);
    EXPECT_EQ(All.PacketSize, 99);
    EXPECT_EQ(All.Count, 3);
    EXPECT_FALSE(All.UpdateDB);
    EXPECT_FALSE(All.UpdateMemo);
    EXPECT_EQ(All.Dir, "/tmp/x y");
    EXPECT_EQ(All.Host, "host.example");
    EXPECT_TRUE(ParseTermOptions({"--help"}).Help);
    EXPECT_EQ(Defaults.Family, TAddressFamily::Any);
    EXPECT_EQ(ParseTermOptions({"-4", "h"}).Family, TAddressFamily::IPv4);
    // Options may follow the host, and repeating the same version is harmless. Asking for both
    // versions is refused, as BadCommandLinesAreRefused and the exit status in
    // IPv6HostsArePingedOverIPv6 expect.
    EXPECT_EQ(ParseTermOptions({"h", "-6", "-6"}).Family, TAddressFamily::IPv6);
}

// The system's ping's short options beside the long ones: -i and -W in
// seconds with a fraction, values also attached.
TEST(TermOptions, PingsShortOptionsAreRead)
{
    // The times are in milliseconds, as the options hold them. A Count of 0 stands for no count
    // given, which is unambiguous because the parser refuses a count of 0.
    struct TCase {
        std::vector<std::string> Args;
        std::int32_t Interval, TimeOut, Size, Count;
    };
    // Seconds become whole milliseconds: 0.2 gives 200, .25 gives 250, and 0.2004 would be 200.4,
    // so the part below a millisecond is lost and 200 is kept. Rows that leave out a timeout or
    // size expect the defaults of 4000 and 32. The last row holds the long option to plain
    // milliseconds, so 200 there means the same as 0.2 after the short one.
    const TCase Cases[] = {
        {{"-c", "3", "-i", "0.2", "-W", "1.5", "-s", "56", "h"}, 200, 1500, 56, 3},
        {{"-c3", "-i0.5", "-W0", "-s1", "h"}, 500, 0, 1, 3},
        {{"-i", "99.999", "-W", "9.999", "h"}, 99999, 9999, 32, 0},
        {{"-i", "2", "-W", ".25", "h"}, 2000, 250, 32, 0},
        {{"-i", "0.2004", "--count=7", "h"}, 200, 4000, 32, 7},
        {{"--interval", "200", "h"}, 200, 4000, 32, 0},
    };
    for (const TCase& Case : Cases) {
        // The first argument alone would not tell the rows apart, since several begin with the
        // same option, so the second one is added. Every row therefore needs at least two
        // arguments.
        SCOPED_TRACE(Case.Args.front() + " " + Case.Args[1]);
        const TTermOptions Options = ParseTermOptions(Case.Args);
        EXPECT_EQ(Options.Interval, Case.Interval);
        EXPECT_EQ(Options.TimeOut, Case.TimeOut);
        EXPECT_EQ(Options.PacketSize, Case.Size);
        EXPECT_EQ(Options.Count.value_or(0), Case.Count);
        EXPECT_EQ(Options.Host, "h");
    }
    // The message is compared whole because the user reads it: it names the option as typed, gives
    // the range in seconds although the value is stored in milliseconds, and quotes the value that
    // was refused.
    try {
        ParseTermOptions({"-i", "0.1", "h"});
        ADD_FAILURE() << "0.1 s is below the shortest interval";
    } catch (const EUsageError& Error) {
        EXPECT_STREQ(Error.what(), "-i needs a number of seconds from 0.2 to 99.999, not '0.1'");
    }
}

TEST(TermOptions, BadCommandLinesAreRefused)
{
    // Many rows sit just outside a limit: 199 ms against 200, 0.19 s against 0.2, 100 s against
    // 99.999, a wait of 10 s against 9.999, a size of 100 against 99. The count with eleven digits
    // does not fit 32 bits and must be refused, not wrapped. In the row with -c and h, the h is
    // taken as the count's value, so it fails as a number and leaves no host either.
    const std::vector<std::vector<std::string>> Cases = {
        {},
        {"a", "b"},
        {""},
        {"--interval", "199", "h"},
        {"-i", "0.19", "h"},
        {"-i", "100", "h"},
        {"-i", "1e3", "h"},
        {"-i", "nan", "h"},
        {"-i", "-1", "h"},
        {"-i", "1s", "h"},
        {"-W", "10", "h"},
        {"-W", "-0.5", "h"},
        {"-s", "100", "h"},
        {"-c", "0", "h"},
        {"-c", "h"},
        {"h", "-c"},
        {"-c1x", "h"},
        {"--interval", "100000", "h"},
        {"--interval", "5s", "h"},
        {"--timeout", "-1", "h"},
        {"--size", "0", "h"},
        {"--size", "100", "h"},
        {"--count", "0", "h"},
        {"--count", "99999999999", "h"},
        {"h", "--count"},
        {"--dir=", "h"},
        {"--no-db=1", "h"},
        {"--verbose", "h"},
        {"-x", "h"},
        {"-4", "-6", "h"},
    };
    for (const auto& Args : Cases) {
        std::string Joined;
        // The brackets make an empty argument visible and show where one argument ends and the
        // next begins, which a plain join would hide.
        for (const auto& Arg : Args) Joined += "[" + Arg + "]";
        EXPECT_THROW(ParseTermOptions(Args), EUsageError) << Joined;
    }
}

TEST(TermManualPage, AgreesWithTheProgram)
{
    // The page is compared with TermUsage rather than with a run of the program.
    // HelpPrintsTheUsageAndMonitorsNothing holds the program's --help output to the same text, so
    // the two tests together tie the page to the program.
    const std::string Page = test::ManPage("harrowmark-term.1");
    test::ExpectEveryOptionDocumented(Page, TermUsage);
    test::ExpectCurrentFolderAndPermissions(Page);
    EXPECT_NE(Page.find("to standard output"), std::string::npos) << "where the statistics go";
}

TEST(TerminalWindow, WithoutATerminalStandardOutputCarriesOnlyMemoLines)
{
    std::ostringstream Out, Err;
    // The last argument says whether the output is a terminal. With false the caption must leave
    // no trace in Out, so that redirected output holds no control sequences, and the error memo
    // goes to the other stream.
    TTerminalWindow Window(ParseTermOptions({"--no-db", "h"}), Out, Err, false);
    Window.SetWindowCaption("Harrowmark : h");
    Window.AppendLogMemo("h Echo 127.0.0.1 127.0.0.1  0  32");
    Window.AppendErrorMemo("Socket Error # 11001  Host not found.");
    Window.SetLabel(TLabel::Sent, "2");
    Window.SetLabel(TLabel::LostPercent, "50.00%");
    Window.PrintStatistics();

    // The statistics go where the system's ping puts them.
    EXPECT_EQ(Out.str(), "h Echo 127.0.0.1 127.0.0.1  0  32\n"
                         "Start Time : \nSent : 2\nReceived : \nLost : \nLost  % : 50.00%\nMin : \nMax : \n");
    EXPECT_EQ(Err.str(), "Socket Error # 11001  Host not found.\n");
    // The window answers for its check boxes from the command line: --no-db clears the database
    // box, the memo box keeps its default, and the graph box is clear without any option given for
    // it.
    EXPECT_FALSE(Window.CheckBoxChecked(TCheckBox::UpdateDB));
    EXPECT_TRUE(Window.CheckBoxChecked(TCheckBox::UpdateMemo));
    EXPECT_FALSE(Window.CheckBoxChecked(TCheckBox::UpdateGraph));
}

TEST(TerminalWindow, OnATerminalTheCaptionStaysOnAStatusLineBelowTheMemo)
{
    std::ostringstream Out, Err;
    TTerminalWindow Window(ParseTermOptions({"h"}), Out, Err, true);
    Window.SetWindowCaption("Harrowmark : h");
    Window.AppendLogMemo("line 1");
    Window.SetWindowCaption("Harrowmark : h (Echo 1ms)");
    Window.PrintStatistics();
    // Each group is one drawing. The carriage return goes back to the first column and the escape
    // sequence erases to the end of the line. A memo line therefore takes three steps: erase the
    // status line, write the memo line with its newline, draw the caption again below it.
    // PrintStatistics erases once more, because otherwise its first line would start over the
    // remains of the caption.
    EXPECT_EQ(Out.str(),
              "\r\x1b[KHarrowmark : h"
              "\r\x1b[Kline 1\n\r\x1b[KHarrowmark : h"
              "\r\x1b[KHarrowmark : h (Echo 1ms)"
              "\r\x1b[K"
              "Start Time : \nSent : \nReceived : \nLost : \nLost  % : \nMin : \nMax : \n");
}

// Of the lost probes, those refused are told apart from the timeouts on the
// status line and in the closing statistics, once there are any.
TEST(TerminalWindow, RefusalsAndTimeoutsAreNamedApartOnceThereAreAny)
{
    std::ostringstream Out, Err;
    TTerminalWindow Window(ParseTermOptions({"tcp://h:1"}), Out, Err, true);
    Window.SetWindowCaption("Harrowmark : tcp://h:1 (TcpRefused)");
    // ShowLostCounts keeps the counts and draws nothing: the expected text has one drawing for the
    // caption and one for each RedrawStatusLine. The first number is the timeouts and the second
    // the refusals. With both at 0 the line looks as it did before, and the closing statistics get
    // their two extra lines from the later 1 and 2.
    Window.ShowLostCounts(0, 0);
    Window.RedrawStatusLine();
    Window.ShowLostCounts(1, 2);
    Window.RedrawStatusLine();
    Window.PrintStatistics();
    EXPECT_EQ(Out.str(), "\r\x1b[KHarrowmark : tcp://h:1 (TcpRefused)"
                         "\r\x1b[KHarrowmark : tcp://h:1 (TcpRefused)"
                         "\r\x1b[KHarrowmark : tcp://h:1 (TcpRefused)  timed out 1, refused 2"
                         "\r\x1b[K"
                         "Start Time : \nSent : \nReceived : \nLost : \nLost  % : \nMin : \nMax : \n"
                         "Timed out : 1\nRefused : 2\n");
}

// A status line wider than the terminal would wrap, and "\r\e[K" would then
// clear only its last row: it is cut three columns short of the width the
// terminal has at each drawing (room for the echo of "^C"). Multi-byte
// characters count as one column.
TEST(TerminalWindow, TheStatusLineIsCutToTheTerminalsWidth)
{
    std::ostringstream Out, Err;
    int Columns = 22;
    // The width comes from a function asked at each drawing, and the lambda refers to the local
    // variable, so changing Columns is like resizing the terminal. At 22 columns, 19 remain: 13
    // for the fixed start and 6 for the host's first letters, its two accented ones taking two
    // bytes each but counting once. At 32 columns, 29 remain, and the cut falls four characters
    // after the host.
    TTerminalWindow Window(ParseTermOptions({"h"}), Out, Err, true, [&Columns] { return Columns; });
    Window.SetWindowCaption("Harrowmark : h\xc3\xa9t\xc3\xa9.example (Echo 12ms)");
    Columns = 0;  // unknown: nothing is cut
    Window.RedrawStatusLine();
    Columns = 32;
    // The summary would add the running figures after the caption. At this width the caption alone
    // already overruns the 29 columns, so the figures must not appear at all, yet the call still
    // redraws the line.
    TWindowSummary Summary;
    Summary.Outcomes = 4;
    Window.ShowWindowStatistics(Summary);
    EXPECT_EQ(Out.str(), "\r\x1b[KHarrowmark : h\xc3\xa9t\xc3\xa9.e"
                         "\r\x1b[KHarrowmark : h\xc3\xa9t\xc3\xa9.example (Echo 12ms)"
                         "\r\x1b[KHarrowmark : h\xc3\xa9t\xc3\xa9.example (Ec");
}

TEST(TermOptions, StatisticsWindowAndAlertsAreReadAndBoundsChecked)
{
    const TTermOptions Defaults = ParseTermOptions({"h"});
    EXPECT_EQ(Defaults.StatisticsWindow, 100u);
    EXPECT_EQ(Defaults.SlowThresholdMs, 100);
    EXPECT_EQ(ParseTermOptions({"--slow", "250", "h"}).SlowThresholdMs, 250);
    EXPECT_TRUE(Defaults.AlertRules.empty()) << "alerts are off by default";
    EXPECT_EQ(Defaults.AlertCommand, "");

    // Turns the parsed rules back into text, so that one comparison covers the kind, the window,
    // both thresholds and the raise and clear counts. Fields left at a default of 1 are written
    // out too, whereas an unset threshold is not.
    const auto Texts = [](const TTermOptions& Options) {
        std::vector<std::string> Out;
        for (const TAlertRule& Rule : Options.AlertRules) Out.push_back(AlertRuleText(Rule));
        return Out;
    };
    // The short forms take the statistics window, given before or after them.
    const TTermOptions Short = ParseTermOptions({"--alert-loss", "20", "--alert-p95", "150", "--alert-hold", "5",
                                                 "--window=10000", "--alert-command", "/bin/true; rm x", "h"});
    // The short forms become ordinary rules at the critical level. The hold of 5 fills both raise
    // and clear, and the window of 10000 reaches them although it stands later on the command
    // line, so the rules have to be completed after all arguments are read.
    EXPECT_EQ(Short.StatisticsWindow, 10000u);
    EXPECT_EQ(Texts(Short), (std::vector<std::string>{"loss:10000 crit=20 raise=5 clear=5",
                                                      "p95:10000 crit=150 raise=5 clear=5"}));
    EXPECT_EQ(Short.AlertCommand, "/bin/true; rm x") << "kept as one program name, never split or run by a shell";

    // Rules from a file and the command line, a later one replacing an earlier one of its kind.
    const auto File = std::filesystem::temp_directory_path() / ("harrowmark-rules-" + std::to_string(::getpid()));
    // The stream is a temporary, so the file is closed and its text written out at the end of this
    // statement, before the parser reads it.
    std::ofstream(File) << "# the link's rules\nrun warn=3 crit=6 raise=1 clear=2\nrtt warn=200\n";
    // The rtt rule comes first from the command line and again from the file read after it. The
    // later one replaces it whole: the threshold crit=500 is gone rather than merged with
    // warn=200, while the rule keeps its first place in the list. The lost rule shows that commas
    // serve as well as blanks between the fields.
    const TTermOptions Rules = ParseTermOptions({"--alert", "rtt crit=500", "--alert-rules", File.string(),
                                                 "--alert=lost:10,warn=3,renotify=600", "h"});
    EXPECT_EQ(Texts(Rules), (std::vector<std::string>{"rtt warn=200 raise=1 clear=1", "run warn=3 crit=6 raise=1 clear=2",
                                                      "lost:10 warn=3 raise=1 clear=1 renotify=600"}));

    // Opening the file again empties it first. Its first line is a good rule and only the second
    // has the misspelt field, so the expected message proves that the reader counts lines and
    // names the right one.
    std::ofstream(File) << "run warn=3\nrtt warm=200\n";
    const struct {
        std::vector<std::string> Args;
        std::string Error;
    } Bad[] = {
        {{"--window", "0", "h"}, "--window needs a whole number from 1 to 1000000, not '0'"},
        {{"--slow", "0", "h"}, "--slow needs a whole number from 1 to 99999, not '0'"},
        {{"--alert-loss", "101", "h"}, "--alert-loss needs a whole number from 1 to 100, not '101'"},
        {{"--alert-p95", "0", "h"}, "--alert-p95 needs a whole number from 1 to 99999, not '0'"},
        {{"--alert-hold", "x", "h"}, "--alert-hold needs a whole number from 1 to 10000, not 'x'"},
        {{"--alert-command", "", "h"}, "--alert-command needs a value"},
        {{"--alert", "loss:5", "h"}, "--alert: alert rule loss needs warn=, crit= or both"},
        {{"--alert-rules", File.string(), "h"},
         "--alert-rules " + File.string() + ", line 2: unknown field 'warm=200' in alert rule (known: warn, crit, raise, "
                                            "clear, renotify)"},
        {{"--alert-rules", "/nonexistent/rules", "h"}, "--alert-rules: cannot read /nonexistent/rules"},
    };
    for (const auto& B : Bad) {
        try {
            ParseTermOptions(B.Args);
            ADD_FAILURE() << B.Args[0] << " accepted";
        } catch (const EUsageError& Error) {
            EXPECT_EQ(Error.what(), B.Error);
        }
    }
    std::filesystem::remove(File);
}

TEST(TerminalWindow, RunningStatisticsFollowTheCaptionAndAlertsGoToStandardError)
{
    std::ostringstream Out, Err;
    TTerminalWindow Window(ParseTermOptions({"h"}), Out, Err, true);
    std::vector<std::string> Commands;
    // Collects the text instead of starting a program. This is the place where the operator's
    // command is hooked in, and the test expects the callback to get the event and host from which
    // the line on standard error is also made.
    Window.OnAlert = [&](const TAlertEvent& Event, const std::string& Host) { Commands.push_back(AlertText(Event, Host)); };
    Window.SetWindowCaption("Harrowmark : h (Echo 1ms)");
    TWindowSummary Summary;
    Summary.Outcomes = Summary.Replies = 1;
    // All the set figures share one value, so the expected line is easy to write. The jitter and
    // the loss are left at their defaults, which print as 0.000 and 0.00%, while figures that have
    // no value yet print as a dash.
    Summary.Average = Summary.Minimum = Summary.Maximum = Summary.Median = Summary.Percentile95 = 0.75;
    Window.ShowWindowStatistics(Summary);
    TAlertEvent Event;
    Event.Rule = ParseAlertRule("p95:1 crit=0.5");
    Event.Level = TAlertLevel::Critical;
    Event.Value = 0.75;
    // Standard output and standard error often show on the same terminal. The status line is
    // therefore erased before the alert is written and drawn again after it, which accounts for
    // the erase and the repeated line in the middle of the expected output.
    Window.ShowAlert(Event, "h");
    Window.PrintStatistics();

    // The same run of figures appears three times: twice on the status line and once in the
    // closing statistics behind the word Window. The 0 ms limit printed for slow replies comes
    // from the empty summary, not from the option's default of 100.
    const std::string Line = "last 1: avg 0.750 min 0.750 max 0.750 med 0.750 p95 0.750 jitter 0.000 ms, loss 0.00%";
    EXPECT_EQ(Out.str(), "\r\x1b[KHarrowmark : h (Echo 1ms)"
                         "\r\x1b[KHarrowmark : h (Echo 1ms)  " +
                             Line +
                             "\r\x1b[K"  // cleared for the alert
                             "\r\x1b[KHarrowmark : h (Echo 1ms)  " +
                             Line +
                             "\r\x1b[K"
                             "Start Time : \nSent : \nReceived : \nLost : \nLost  % : \nMin : \nMax : \n"
                             "Window : " +
                             Line + "\n"
                                    "         p99 0.000 sd - mdiff - ms, slow 0.00% (> 0 ms), MOS -\n");
    EXPECT_EQ(Err.str(), "ALERT critical p95 0.750 ms >= 0.500 ms of the last 1 on h\n");
    EXPECT_EQ(Commands, std::vector<std::string>{"ALERT critical p95 0.750 ms >= 0.500 ms of the last 1 on h"});
}

// Qt allows one application object per process, so the tests that need it share this one, made at
// the first call. The argument count and array are static because the application keeps referring
// to them for as long as it lives.
QCoreApplication& Application()
{
    static int Argc = 1;
    static char Name[] = "app_tests";
    static char* Argv[] = {Name, nullptr};
    static QCoreApplication App(Argc, Argv);
    return App;
}

TEST(QtIntervalTimer, KeepsItsRhythmForTheSameIntervalAndRestartsForANewOne)
{
    Application();
    TQtIntervalTimer Timer;
    // An interval this long cannot run out during the test, so each check reads the countdown and
    // none has to wait for a tick.
    Timer.SetInterval(20000);
    Timer.SetEnabled(true);
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // Setting the same values again must not start the countdown anew. After at least 300 ms of
    // event processing about 19700 ms remain, which the limit of 19800 allows with 100 to spare. A
    // restarted timer would show nearly 20000 and fail. Without this rule, code that sets the
    // interval again at each tick would keep pushing the next tick away.
    Timer.SetInterval(20000);
    Timer.SetEnabled(true);
    EXPECT_LE(Timer.RemainingTime(), 19800) << "same interval: the countdown goes on";
    Timer.SetInterval(30000);
    EXPECT_GT(Timer.RemainingTime(), 29000) << "new interval: one full interval from now";
    // An interval of 0 leaves the timer enabled but without a countdown, and the remaining time of
    // -1 is how that shows. A plain Qt timer with 0 would instead fire on every pass of the event
    // loop.
    Timer.SetInterval(0);
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_EQ(Timer.RemainingTime(), -1) << "an interval of 0 never ticks";
    Timer.SetInterval(1000);
    Timer.SetEnabled(false);
    EXPECT_EQ(Timer.RemainingTime(), -1);
}

// How one run ended. Status stays -1 when the program did not end by an ordinary exit, so it
// cannot be mistaken for one of the program's own statuses of 0, 1 and 2.
struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// A file that does not exist yields an empty string rather than an error. The loops that poll for
// a file written by another process rely on this.
std::string ReadFile(const std::filesystem::path& Path)
{
    std::ifstream In(Path);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Runs harrowmark-term with stdout and stderr in files (so not a terminal),
// after Prefix (a command that runs it in a namespace).
TRun RunTerm(const std::string& Arguments, const std::string& Prefix = {})
{
    // The process id keeps test programs running side by side apart. Within one process the runs
    // must follow one another, since each uses the same folder and removes it at the end.
    const auto Dir = std::filesystem::temp_directory_path() /
                     ("harrowmark-term-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    // The shell interprets this line. The paths are quoted here, but Arguments goes in as it is,
    // so a caller has to quote a value with blanks or shell characters itself. Prefix stands
    // before the program and so can be any command that executes the rest. Input comes from the
    // null device, so the program cannot wait for the terminal.
    const std::string Command = Prefix + " '" + HARROWMARK_TERM_PROGRAM + "' " + Arguments + " >'" +
                                (Dir / "out").string() + "' 2>'" + (Dir / "err").string() + "' </dev/null";
    // The result is a wait status, not an exit code, and has to be unpacked before it can be
    // compared. The shell passes on the exit status of the command it ran.
    const int Raw = std::system(Command.c_str());
    // The members are initialised in order from left to right, so both files have been read before
    // the folder is removed on the next line.
    TRun Run{WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1, ReadFile(Dir / "out"), ReadFile(Dir / "err")};
    std::filesystem::remove_all(Dir);
    return Run;
}

// Splits at newlines and drops them. A final newline does not give an extra empty line, and an
// empty text gives no lines at all, which lets tests compare with an empty vector.
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> Out;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);) Out.push_back(Line);
    return Out;
}

// The closing statistics a run wrote to standard output, from "Start Time : " on.
std::string StatisticsOf(const std::string& Out)
{
    // Gives an empty string when the run printed no statistics, for example after a usage error.
    // MemoLines depends on that to treat the whole output as memo lines in such a case.
    const auto At = Out.find("Start Time : ");
    return At == std::string::npos ? std::string() : Out.substr(At);
}

// The memo lines a run wrote to standard output, before its statistics.
std::vector<std::string> MemoLines(const std::string& Out)
{
    // The statistics run to the end of the output, so taking their length off leaves what came
    // before. With 100 characters of output and statistics of 70, the first 30 are split into
    // lines.
    return Lines(Out.substr(0, Out.size() - StatisticsOf(Out).size()));
}

// A harrowmark-term started in the background, its stdout and stderr in
// files of a folder of its own.
struct TStartedTerm {
    // Whoever gets this must hand it to StopTerm, which collects the ended process and removes the
    // folder. Child stays negative if no process could be started.
    pid_t Child = -1;
    std::filesystem::path Dir;
};

// Starts Args (the program's path first), as an unprivileged user when
// AsNobody and the test runs as root.
TStartedTerm StartTerm(std::vector<std::string> Args, bool AsNobody)
{
    TStartedTerm Started;
    Started.Dir = std::filesystem::temp_directory_path() / ("harrowmark-term-signal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Started.Dir);
    // The pointers refer to the strings in Args, which is a copy owned by this function and so
    // outlives the call to exec. The array is built before the fork because growing a vector
    // allocates memory, which is not allowed in the child.
    std::vector<char*> Argv;
    for (auto& Arg : Args) Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    // The files are opened before the child gives up its rights, so an unprivileged program can
    // still write to files that root created. All three descriptors close on exec, but the copies
    // made by dup2 do not carry that flag, so the program inherits just its three standard
    // streams.
    const int Out = ::open((Started.Dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int Err = ::open((Started.Dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int In = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Decided before the fork, so the child has only to test a flag. Without root there is nothing
    // to give up and the program runs as the user who started the test.
    const bool Drop = AsNobody && ::geteuid() == 0;
    Started.Child = ::fork();
    if (Started.Child == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(In, 0);
        ::dup2(Out, 1);
        ::dup2(Err, 2);
        // The order matters: once the user id is changed, the process may no longer change its
        // groups. If a step fails the child leaves with 126 rather than run the program with more
        // rights than the test assumes. A failed exec gives 127, and both numbers follow the
        // shell's custom.
        if (Drop && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
        ::execvp(Argv[0], Argv.data());
        ::_exit(127);
    }
    ::close(Out);
    ::close(Err);
    ::close(In);
    return Started;
}

// Waits up to a minute for Condition, polling: a loaded machine may take long.
template <typename TCondition>
bool WaitFor(TCondition Condition)
{
    using namespace std::chrono_literals;
    // The steady clock is used so that setting the system's time neither shortens nor lengthens
    // the wait. The condition is checked before the first pause, so something already true costs
    // no delay.
    for (auto Deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < Deadline;) {
        if (Condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline: the condition may have come true during the final pause,
    // or the machine may have been too busy to run the loop in time.
    return Condition();
}

// Sends Signal to the started program, waits for its end (killing it after
// a minute) and collects what it wrote.
TRun StopTerm(const TStartedTerm& Started, int Signal)
{
    TRun Run;
    // This check must come before the signal is sent, since kill with a process id of -1 addresses
    // every process the user may signal. The folder was made before the fork and is removed here
    // too.
    if (Started.Child < 0) {
        std::filesystem::remove_all(Started.Dir);
        return Run;
    }
    ::kill(Started.Child, Signal);
    int Status = 0;
    pid_t Done = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs, its id once it has ended, and -1
    // on an error. The wait stops at anything but 0, and Done keeps the last answer for the
    // branches below.
    WaitFor([&] { return (Done = ::waitpid(Started.Child, &Status, WNOHANG)) != 0; });
    // The program did not end within the minute. It is killed and collected so that no process is
    // left behind, and Status stays -1, which fails the caller's comparison. A child that a signal
    // ended also keeps -1, because it has no exit status to report.
    if (Done == 0) {
        ::kill(Started.Child, SIGKILL);
        ::waitpid(Started.Child, &Status, 0);
    } else if (Done == Started.Child && WIFEXITED(Status)) {
        Run.Status = WEXITSTATUS(Status);
    }
    // Read after the process has ended, so the output includes the closing statistics written on
    // the way out.
    Run.Out = ReadFile(Started.Dir / "out");
    Run.Err = ReadFile(Started.Dir / "err");
    std::filesystem::remove_all(Started.Dir);
    return Run;
}

// Starts harrowmark-term on 127.0.0.1, waits for its first tick, sends it
// Signal and collects what it wrote. Run as root, the program is started as
// an unprivileged user: every tick is then refused before anything is sent
// (unless the system lets every group ping), so the test needs neither root
// nor a network.
TRun RunTermUntilSignalled(int Signal)
{
    const TStartedTerm Started = StartTerm({HARROWMARK_TERM_PROGRAM, "--interval", "1000", "--no-db", "127.0.0.1"}, true);
    // StartTerm has created both files before it returns, so asking for their sizes does not fail.
    // The first byte in either one means that a tick has had its result: a memo line if the ping
    // was allowed, an error if it was not.
    WaitFor([&] {
        return std::filesystem::file_size(Started.Dir / "err") > 0 || std::filesystem::file_size(Started.Dir / "out") > 0;
    });
    return StopTerm(Started, Signal);
}

TEST(HarrowmarkTerm, HelpPrintsTheUsageAndMonitorsNothing)
{
    // The host is given as well, to show that --help wins over it: the usage goes to standard
    // output with status 0. A usage error instead prints to standard error with status 2, as
    // BadOptionsGetTheUsageAndStatus2 checks.
    const TRun Run = RunTerm("--help 127.0.0.1");
    EXPECT_EQ(Run.Status, 0);
    EXPECT_EQ(Run.Out, TermUsage);
    EXPECT_EQ(Run.Err, "");
}

TEST(HarrowmarkTerm, InterruptAndTerminateStopItWithItsStatistics)
{
    for (const int Signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(Signal);
        const TRun Run = RunTermUntilSignalled(Signal);
        // The number 10013 belongs to the access-denied error. If it does not appear, the system
        // let the unprivileged program ping, and the run is judged as a successful one instead.
        if (Run.Err.find("10013") == std::string::npos) {
            // This machine lets every group ping through datagram sockets.
            EXPECT_EQ(Run.Status, 0) << Run.Err;
            EXPECT_TRUE(std::regex_search(Run.Out, std::regex("Start Time : .+\nSent : [1-9]"))) << Run.Out;
            continue;
        }
        // The status is 2 because sending failed, as opposed to 1 for requests that went
        // unanswered. The pattern allows one or more repeats of the error and its hint, since a
        // slow machine may get through several ticks before the signal arrives.
        EXPECT_EQ(Run.Status, 2) << "nothing ever answered: " << Run.Err;
        const std::regex Errors("(Socket Error # 10013  Access denied\\.\nTo ping without root, [^\n]+\n)+",
                                std::regex::extended);
        EXPECT_TRUE(std::regex_match(Run.Err, Errors)) << Run.Err;
        // The requests that went out and failed are counted, though no
        // outcome refreshed the labels.
        const std::regex Statistics("Start Time : .+\nSent : [1-9][0-9]*\nReceived : 0\nLost : 0\n.*",
                                    std::regex::extended);
        // The whole output has to match. In the extended grammar the dot also matches a newline,
        // so the last part of the pattern takes in all the lines that follow. Received and Lost
        // are both 0 although something counts as sent: a request that could not go out is not a
        // lost one.
        EXPECT_TRUE(std::regex_match(Run.Out, Statistics)) << Run.Out;
    }
}

// Out holds Count memo lines, each an echo from the loopback with 32 bytes.
void ExpectLoopbackEchoLines(const std::string& Out, std::size_t Count)
{
    // The assertion returns from this helper alone, so a caller goes on to its own checks after a
    // wrong count. The pattern expects the round trip as whole milliseconds in any number of
    // digits, with 32 as the default packet size at the end.
    const auto Memo = MemoLines(Out);
    ASSERT_EQ(Memo.size(), Count) << Out;
    const std::regex Line(R"(127\.0\.0\.1 Echo 127\.0\.0\.1 127\.0\.0\.1  \d+  32)");
    for (const auto& Text : Memo) EXPECT_TRUE(std::regex_match(Text, Line)) << Text;
}

TEST(HarrowmarkTerm, ADamagedTableIsSaidSoWithTheWayOutAndStatus2)
{
    cairn::testing::TTempFolder Folder;
    test::CreateLogTable(Folder.Path());
    cairn::DefaultSession().FreeUnusedTemporary(Folder.Path());
    std::vector<std::uint8_t> Data = cairn::testing::ReadWholeFile(Folder.File("harrowmark.dat"));
    // Flipping bits with a value other than 0 changes every one of these bytes, whatever they
    // held, so the damage does not depend on the table's contents. The length of the file stays
    // the same.
    for (std::size_t I = 0; I < 64; ++I) Data[I] ^= 0x5A;
    cairn::testing::WriteWholeFile(Folder.File("harrowmark.dat"), Data);
    const TRun Run = RunTerm("--interval 1000 --count 1 --dir '" + Folder.Path() + "' 127.0.0.1");
    EXPECT_EQ(Run.Status, 2);
    // The message has to name the table by its path without an extension, and the second check
    // looks for the repair command with that same path, ready to be copied. There is no root check
    // here, because the damage must be reported whichever user runs the test.
    EXPECT_NE(Run.Err.find("harrowmark-term: The log table " + Folder.File("harrowmark") + " is damaged: "),
              std::string::npos)
        << Run.Err;
    EXPECT_NE(Run.Err.find("cairn-check --repair " + Folder.File("harrowmark")), std::string::npos) << Run.Err;
}

TEST(HarrowmarkTerm, BadOptionsGetTheUsageAndStatus2)
{
    const TRun Run = RunTerm("--interval 10 127.0.0.1");
    EXPECT_EQ(Run.Status, 2);
    EXPECT_EQ(Run.Out, "");
    EXPECT_NE(Run.Err.find("usage: harrowmark-term"), std::string::npos) << Run.Err;
}

TEST(HarrowmarkTerm, PingsLoopbackOnceATickWithOneMemoLineEach)
{
    if (::geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root";
    cairn::testing::TTempFolder Folder;
    test::CreateLogTable(Folder.Path());
    const TRun Run = RunTerm("--interval 1000 --count 3 --dir '" + Folder.Path() + "' 127.0.0.1");
    EXPECT_EQ(Run.Status, 0) << Run.Err;

    // One line for each of the three ticks, while the statistics and the table below must agree
    // with that number. The row ids start from 1 because the table was created new for this test.
    ExpectLoopbackEchoLines(Run.Out, 3);
    // Every row went in: no error.
    EXPECT_EQ(Run.Err, "");
    EXPECT_NE(Run.Out.find("\nSent : 3\nReceived : 3\nLost : 0\nLost  % : 0.00%\n"), std::string::npos) << Run.Out;
    const auto Rows = test::LogRows(Folder.Path(), {"Id", "Host", "Status", "FromIpAddress", "ToIPAddress"});
    EXPECT_EQ(Rows, (std::vector<std::vector<std::string>>{
                        {"1", "127.0.0.1", "Echo", "127.0.0.1", "127.0.0.1"},
                        {"2", "127.0.0.1", "Echo", "127.0.0.1", "127.0.0.1"},
                        {"3", "127.0.0.1", "Echo", "127.0.0.1", "127.0.0.1"}}));
}

TEST(HarrowmarkTerm, TwoMonitorsLoggingIntoOneTableAtOnceKeepEveryRow)
{
    if (::geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root";
    cairn::testing::TTempFolder Folder;
    test::CreateLogTable(Folder.Path());
    // This piece ends inside an open quote, which the next line closes after adding the name of
    // the output file. The option --no-memo keeps the echo lines away, so each file should begin
    // directly with the statistics.
    const std::string One = std::string("'") + HARROWMARK_TERM_PROGRAM + "' --interval 1000 --count 4 --no-memo --dir '" +
                            Folder.Path() + "' 127.0.0.1 2>/dev/null >'" + Folder.Path();
    // Both monitors run in the background and the shell then waits for them. A wait without
    // arguments ends with 0 whatever the monitors returned, so the assertion below shows only that
    // the shell ran. Their success is read from the two files and the table.
    const std::string Both = One + "out1' & " + One + "out2' & wait";
    ASSERT_EQ(std::system(Both.c_str()), 0);
    for (const char* Out : {"out1", "out2"}) {
        const std::string Text = ReadFile(Folder.File(Out));
        EXPECT_EQ(Text.rfind("Start Time : ", 0), 0u) << Text;
        EXPECT_NE(Text.find("\nSent : 4\nReceived : 4\n"), std::string::npos) << Text;
    }
    const auto Rows = test::LogRows(Folder.Path(), {"Id", "Status"});
    // Two runs of four echoes make eight rows. Expecting the ids 1 to 8 in order means that no row
    // was lost, none was written over and no id was given out twice, although two processes were
    // adding rows at the same time.
    ASSERT_EQ(Rows.size(), 8u);
    for (std::size_t I = 0; I < Rows.size(); ++I)
        EXPECT_EQ(Rows[I], (std::vector<std::string>{std::to_string(I + 1), "Echo"}));
}

TEST(HarrowmarkTerm, WithoutTheTableTheStatisticsCountEveryEcho)
{
    if (::geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root";
    const TRun Run = RunTerm("--interval 1000 --count 2 --size 40 --no-db 127.0.0.1");
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_EQ(MemoLines(Run.Out).size(), 2u) << Run.Out;
    EXPECT_NE(Run.Out.find("  40\n"), std::string::npos) << Run.Out;
    // Window covers the most recent outcomes and Run covers all of them. The tilde before the
    // run's median and 99th percentile marks them as estimates, which agrees with ranks_exact
    // being false for the run in the JSON test. In this grammar the dot does not match a newline,
    // so each part with a dot stays within its own line.
    const std::regex Statistics("Start Time : .+\nSent : 2\nReceived : 2\nLost : 0\nLost  % : 0.00%\n"
                                "Min : \\d+\nMax : \\d+\n"
                                "Window : last 2: avg \\d+\\.\\d{3} min .* loss 0\\.00%\n"
                                " {9}p99 \\d+\\.\\d{3} sd .* MOS \\d\\.\\d\\d\n"
                                "Run : all 2: avg \\d+\\.\\d{3} min .* ~med .* loss 0\\.00%\n"
                                " {6}~p99 \\d+\\.\\d{3} sd .* MOS \\d\\.\\d\\d\n");
    EXPECT_TRUE(std::regex_match(StatisticsOf(Run.Out), Statistics)) << Run.Out;
    EXPECT_EQ(Run.Err, "");
}

// As the system's ping: a mistyped host ends the program at the first
// request with status 2, not after an interval and not retried.
TEST(HarrowmarkTerm, AnUnresolvableHostFailsAtOnceWithStatus2)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
    // In a network namespace of its own no name server can be reached, so
    // every lookup fails at once without asking the machine's resolver.
    const auto Started = std::chrono::steady_clock::now();
    // A second try would come 99 seconds later, so an end within 90 shows that there was none. The
    // count of 5 would otherwise keep the program going, and the error text is compared whole, so
    // it must appear exactly once.
    const TRun Run = RunTerm("-i 99 -c 5 --no-db no-such-host.invalid", "unshare --net");
    EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(90)) << "not one interval later";
    EXPECT_EQ(Run.Status, 2) << Run.Err;
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, "Socket Error # 11001  Host not found.\n");
}

// The first request goes out at once: with an interval of 99.999 s and one
// request, the run ends with its echo long before any interval ran out.
TEST(HarrowmarkTerm, TheFirstRequestGoesOutAtOnce)
{
    if (::geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root";
    const auto Started = std::chrono::steady_clock::now();
    // Nothing but the echo can end this run before the interval is over, so the limit of 90
    // seconds leaves a busy machine plenty of time and still tells the two cases apart.
    const TRun Run = RunTerm("-i 99.999 -c 1 --no-db 127.0.0.1");
    EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(90)) << "not one interval later";
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    ExpectLoopbackEchoLines(Run.Out, 1);
}

// A namespace of its own for one run of harrowmark-term, with the host names
// its lookups see; the loopback answers echo requests unless Silent.
class TermInNamespace : public ::testing::Test {
protected:
    std::unique_ptr<icmp::testing::TNetNamespace> Net;
    // Stays empty until SetUp has a namespace. TearDown runs even after a skip, and takes an empty
    // path to mean that there is nothing to remove.
    std::filesystem::path Etc;
    bool HasNames = false;

    void SetUp() override
    {
        // The skip returns from SetUp at once, so neither the namespace nor the folder is created,
        // and the test body is not run.
        if (const std::string Why = icmp::testing::NamespacesUnavailable(); !Why.empty()) GTEST_SKIP() << Why;
        Net = std::make_unique<icmp::testing::TNetNamespace>("term");
        // "ip netns exec" shows these files as /etc/hosts and /etc/resolv.conf.
        Etc = std::filesystem::path("/etc/netns") / Net->Name();
        std::filesystem::create_directories(Etc);
        // The resolver would give ::1 to IPv4 lookups as 127.0.0.1, so the
        // IPv6-only name gets an address of its own.
        // It can only cover files the system has: a minimal root may have
        // no /etc/hosts, and then the tests' own names cannot be given.
        HasNames = std::filesystem::exists("/etc/hosts");
        if (HasNames) std::ofstream(Etc / "hosts") << "127.0.0.1 localhost\n::1 localhost\nfd00::7 sixonly.test\n";
        // Points lookups at the namespace's own loopback, where this fixture starts no name
        // server. A name missing from the hosts file therefore fails inside the namespace, without
        // asking the machine's own server.
        if (std::filesystem::exists("/etc/resolv.conf")) std::ofstream(Etc / "resolv.conf") << "nameserver 127.0.0.1\n";
    }
    void TearDown() override
    {
        if (Etc.empty()) return;
        std::filesystem::remove_all(Etc);
        std::error_code Ignored;
        std::filesystem::remove(Etc.parent_path(), Ignored);  // only when no other namespace uses it
    }
    // Runs the program as the child of ip, which enters the namespace and lays the files from Etc
    // over those in /etc. Arguments still pass through a shell, so the quoting rules of RunTerm
    // apply.
    TRun Run(const std::string& Arguments) { return RunTerm(Arguments, "ip netns exec " + Net->Name()); }
};

TEST_F(TermInNamespace, TheExitStatusTellsWhetherAnyEchoCameBack)
{
    // A wait that only a failing run uses up, however busy the machine.
    const TRun Answered = Run("--interval 1000 --timeout 5000 --count 2 --no-db 127.0.0.1");
    EXPECT_EQ(Answered.Status, 0) << Answered.Err;

    // The redirection is inside the quotes so that the shell started within the namespace opens
    // the file. This setting belongs to each network namespace, so the machine's own answers to
    // pings are not affected.
    Net->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    const TRun Silent = Run("--interval 1000 --timeout 300 --count 2 --no-db 127.0.0.1");
    // Three statuses are told apart in these tests: 0 when at least one answer came back, 1 when
    // requests went out and none was answered, and 2 when the command line was wrong or requests
    // could not be sent.
    EXPECT_EQ(Silent.Status, 1) << Silent.Err;
    EXPECT_NE(Silent.Out.find("\nSent : 2\nReceived : 0\nLost : 2\n"), std::string::npos) << Silent.Out;
}

// A host that stops answering: with a loss threshold of 50 % held for two
// outcomes the alert is raised once, printed on standard error, and the
// operator's program runs with the details in its environment.
TEST_F(TermInNamespace, LossRaisesOneAlertAndRunsTheAlertCommand)
{
    const auto Dir = std::filesystem::temp_directory_path() / ("harrowmark-alert-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    const auto Script = Dir / "on alert";  // a blank in the name: no shell splits it
    // Written whole under another name and then renamed, so that the file,
    // once there, is complete: the program does not wait for its command.
    const std::string Env = (Dir / "env").string();
    // The sort gives the variables a fixed order, so the file can be compared whole, and the
    // filter keeps out everything else in the environment. The new name appears only if the first
    // command succeeded.
    std::ofstream(Script) << "#!/bin/sh\nenv | grep '^HARROWMARK_ALERT_' | sort > '" << Env << ".part' && mv '" << Env
                          << ".part' '" << Env << "'\n";
    // Replaces the file's mode rather than adding to it. The owner needs the right to execute,
    // because the program starts the script directly.
    std::filesystem::permissions(Script, std::filesystem::perms::owner_all);

    Net->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    // Each of the four requests times out, so the loss is 100 % from the first outcome on. The
    // hold of 2 delays the alert to the second outcome, and the third and fourth must not repeat
    // it. The message speaks of the last 100 because it names the size of the window, while the
    // statistics line counts the 4 outcomes actually in it.
    const TRun Silent = Run("--interval 1000 --timeout 200 --count 4 --no-db --alert-loss 50 --alert-hold 2 "
                            "--alert-command '" +
                            Script.string() + "' 127.0.0.1");
    EXPECT_EQ(Silent.Status, 1) << Silent.Err;
    const std::string Alert = "ALERT critical loss 100.00% >= 50.00% of the last 100 on 127.0.0.1\n";
    ASSERT_NE(Silent.Err.find(Alert), std::string::npos) << Silent.Err;
    // Searching from the front and from the back finds the same place only if the text occurs
    // once.
    EXPECT_EQ(Silent.Err.find(Alert), Silent.Err.rfind(Alert)) << "raised once: " << Silent.Err;
    EXPECT_NE(Silent.Out.find("Window : last 4: no reply, nothing measured, loss 100.00%\n"), std::string::npos)
        << Silent.Out;

    for (auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         !std::filesystem::exists(Dir / "env") && std::chrono::steady_clock::now() < Deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string Environment = ReadFile(Dir / "env");
    // The alert text already ends with a newline, which here also ends the line of its variable.
    // The numbers are passed without a percent sign, so a script can compute with them.
    EXPECT_EQ(Environment, "HARROWMARK_ALERT_HOST=127.0.0.1\n"
                           "HARROWMARK_ALERT_KIND=loss\n"
                           "HARROWMARK_ALERT_LEVEL=critical\n"
                           "HARROWMARK_ALERT_STATE=raised\n"
                           "HARROWMARK_ALERT_TEXT=" +
                               Alert +
                               "HARROWMARK_ALERT_THRESHOLD=50.00\n"
                               "HARROWMARK_ALERT_VALUE=100.00\n");
    std::filesystem::remove_all(Dir);
}

// A rules file against a link that loses the 4th to 7th of every 10 echoes
// (nftables in the namespace): "2 of the last 4 lost" is a warning, 4 of 4
// critical, so the run goes warning, critical, warning, clear, each told once
// on standard error and to the alert program, which sees them in order.
TEST_F(TermInNamespace, ARulesFileTakesALossPatternThroughWarningCriticalWarningAndClear)
{
    if (std::system("command -v nft > /dev/null 2>&1") != 0) GTEST_SKIP() << "nft is not installed";
    Net->Exec("nft add table ip t");
    Net->Exec("nft add chain ip t i '{ type filter hook input priority 0; }'");
    // The generator counts 0 to 9 and starts over, so the values 3 to 6 are the 4th to 7th request
    // of every ten. The namespace is new for each test, so counting starts with this run's first
    // request.
    Net->Exec("nft add rule ip t i icmp type echo-request numgen inc mod 10 3-6 drop");
    const auto Dir = std::filesystem::temp_directory_path() / ("harrowmark-rules-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir / "rules") << "# two of four is a warning, four of four critical\n"
                                    "lost:4 warn=2 crit=4 raise=1 clear=1\n";
    const auto Script = Dir / "on-alert";
    // One line per call, appended whole: the calls run detached, in any order
    // they are scheduled, so each carries its outcome's place in the run.
    std::ofstream(Script) << "#!/bin/sh\necho \"$HARROWMARK_ALERT_STATE $HARROWMARK_ALERT_LEVEL $HARROWMARK_ALERT_VALUE\" >> '"
                          << (Dir / "calls").string() << "'\n";
    std::filesystem::permissions(Script, std::filesystem::perms::owner_all);

    // With a window of 4, losses at 4 to 7 give 2 lost after outcome 5 (warning), 3 after 6, 4
    // after 7 (critical), 3 after 8 (warning again), 2 after 9 and 1 after 10 (clear). The counts
    // after 6 and 9 change no level, so they must print nothing. The timeout is shorter than the
    // interval, so a lost request is settled before the next one is due.
    const TRun Lossy = Run("--interval 1000 --timeout 900 --count 10 --no-db --no-memo --alert-rules '" +
                           (Dir / "rules").string() + "' --alert-command '" + Script.string() + "' 127.0.0.1");
    EXPECT_EQ(Lossy.Status, 0) << Lossy.Err;
    // Raised at the 5th outcome, critical at the 7th, lowered at the 8th,
    // cleared at the 10th.
    const std::string Told = "ALERT warning 2 of the last 4 lost >= 2 on 127.0.0.1\n"
                             "ALERT critical 4 of the last 4 lost >= 4 on 127.0.0.1\n"
                             "ALERT warning 3 of the last 4 lost >= 2 on 127.0.0.1\n"
                             "CLEAR 1 of the last 4 lost < 2 on 127.0.0.1 after ";
    // The clearing line ends with how long the alert lasted, which differs from run to run, so the
    // comparison stops before it. Counting the newlines then makes sure that nothing else was
    // printed.
    EXPECT_EQ(Lossy.Err.substr(0, Told.size()), Told) << Lossy.Err;
    EXPECT_EQ(std::count(Lossy.Err.begin(), Lossy.Err.end(), '\n'), 4) << Lossy.Err;
    std::string Calls;
    // Reads the file again on each call and leaves its text in Calls for the code below. Before
    // the first script has run there is no file, and that counts as no calls.
    const auto CallsMade = [&] {
        Calls = ReadFile(Dir / "calls");
        return std::count(Calls.begin(), Calls.end(), '\n');
    };
    for (auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         CallsMade() < 4 && std::chrono::steady_clock::now() < Deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> Lines;
    // The vector hides the Lines function of the same name in this scope, so the text is split
    // here by hand. The stream has its own copy of the text, which lets Calls serve as the buffer
    // for each line.
    for (std::istringstream In(Calls); std::getline(In, Calls);) Lines.push_back(Calls);
    // The scripts are not waited for and may finish in any order. Sorting makes the result
    // independent of that, at the price that only the set of calls is checked, while the order is
    // covered by the messages on standard error.
    std::sort(Lines.begin(), Lines.end());
    EXPECT_EQ(Lines, (std::vector<std::string>{"cleared ok 1", "lowered warning 3", "raised critical 4",
                                               "raised warning 2"}));
    std::filesystem::remove_all(Dir);
}

// Ctrl+C while a request waits for its reply ends the program at once, as
// in the system's ping: the request counts as sent, and no timeout is
// waited for, shown or counted.
TEST_F(TermInNamespace, CtrlCDoesNotWaitForTheReplyUnderWay)
{
    Net->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    // The wait of 9.999 s is the longest one allowed, which gives the signal plenty of time to
    // arrive during it. The rights are kept, since entering a namespace needs root.
    const TStartedTerm Started = StartTerm(
        {"ip", "netns", "exec", Net->Name(), HARROWMARK_TERM_PROGRAM, "-W", "9.999", "-i", "99", "--no-db", "127.0.0.1"},
        false);
    // The exchange holds its socket open while it waits. The child is "ip"
    // until it executes the program, and ip's own netlink socket must not
    // count: the program catches Ctrl+C before it opens any socket.
    const std::string Proc = "/proc/" + std::to_string(Started.Child);
    const auto Waiting = [&] {
        std::error_code Error;
        // While ip has not yet executed the program, the link names another file and the answer is
        // false. An error, for example because the process has already gone, also counts as not
        // yet waiting.
        if (!std::filesystem::equivalent(Proc + "/exe", HARROWMARK_TERM_PROGRAM, Error)) return false;
        // If the folder cannot be read, the iterator starts at its end and the loop does nothing.
        // Each entry is a link, and for a socket its text starts with the word checked here.
        for (const auto& Fd : std::filesystem::directory_iterator(Proc + "/fd", Error))
            if (std::filesystem::read_symlink(Fd.path(), Error).string().rfind("socket:", 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(Waiting)) << "no request went out";
    const TRun Stopped = StopTerm(Started, SIGINT);
    // The request under way counts as sent but neither as received nor as lost, so the three
    // numbers need not add up. No reply ever came, hence status 1, and the interruption itself is
    // not reported as an error.
    EXPECT_EQ(Stopped.Status, 1) << Stopped.Err;
    EXPECT_EQ(Stopped.Err, "");
    EXPECT_EQ(MemoLines(Stopped.Out), std::vector<std::string>{}) << "no timeout was waited for";
    EXPECT_NE(Stopped.Out.find("\nSent : 1\nReceived : 0\nLost : 0\n"), std::string::npos) << Stopped.Out;
}

TEST_F(TermInNamespace, IPv6HostsArePingedOverIPv6)
{
    if (std::system(("ip -n " + Net->Name() + " -6 addr show dev lo | grep -q '::1'").c_str()) != 0) {
        GTEST_SKIP() << "IPv6 is disabled on this machine";
    }
    // The option nodad leaves out the check for duplicate addresses, during which a new IPv6
    // address cannot be used yet. Without it the first ping could fail.
    Net->Ip("-6 addr add fd00::7/128 dev lo nodad");
    struct TCase {
        const char* Arguments;
        const char* MemoStart;
        bool NeedsNames;
    };
    // The hosts file gives localhost an address of each version, so the rows with -4 and -6 show
    // that the option decides between them. The name with only an IPv6 address has to work without
    // any option. Each expected start holds the host as given, followed by the addresses used.
    const TCase Cases[] = {
        {"::1", "::1 Echo ::1 ::1  ", false},
        {"sixonly.test", "sixonly.test Echo fd00::7 fd00::7  ", true},
        {"-6 localhost", "localhost Echo ::1 ::1  ", true},
        {"-4 localhost", "localhost Echo 127.0.0.1 127.0.0.1  ", true},
    };
    if (!HasNames) std::cout << "The cases with host names are left out: this system has no /etc/hosts\n";
    for (const TCase& Case : Cases) {
        if (Case.NeedsNames && !HasNames) continue;
        SCOPED_TRACE(Case.Arguments);
        const TRun Result = Run(std::string("--interval 1000 --count 1 --no-db ") + Case.Arguments);
        EXPECT_EQ(Result.Status, 0) << Result.Err;
        EXPECT_EQ(Result.Out.rfind(Case.MemoStart, 0), 0u) << Result.Out;
    }
    // The version asked for rules out the address given, and this is reported in the same way as a
    // name that cannot be found. Giving both versions is refused while the options are read, so
    // that run needs no namespace.
    const TRun Refused = Run("--interval 1000 --count 1 --no-db -4 ::1");
    EXPECT_EQ(Refused.Status, 2) << "an IPv6 address has no IPv4 address\n"
                                 << Refused.Err;
    EXPECT_NE(Refused.Err.find("Socket Error # 11001  Host not found."), std::string::npos) << Refused.Err;
    EXPECT_EQ(RunTerm("-4 -6 ::1").Status, 2);
}

TEST_F(TermInNamespace, AnOrdinaryUserPingsWhereTheSystemAllowsItAndIsToldHowOtherwise)
{
    // The order of the prefix matters: ip needs root to enter the namespace, and setpriv gives up
    // the user, the group and the extra groups just before the program starts. Raw sockets are
    // then closed to it, which leaves the datagram sockets that the group range controls.
    const std::string AsUser = "ip netns exec " + Net->Name() + " setpriv --reuid=65534 --regid=65534 --clear-groups";
    const auto RunAsUser = [&](const char* GroupRange) {
        Net->Exec(std::string("sh -c 'echo ") + GroupRange + " > /proc/sys/net/ipv4/ping_group_range'");
        return RunTerm("--interval 1000 --count 2 --no-db 127.0.0.1", AsUser);
    };

    // This range takes in every group, so the unprivileged run is expected to succeed exactly like
    // one by root. The later range of 1 to 0 has its start above its end and thus contains no
    // group at all.
    const TRun Allowed = RunAsUser("0 2147483647");
    EXPECT_EQ(Allowed.Status, 0) << Allowed.Err;
    ExpectLoopbackEchoLines(Allowed.Out, 2);
    EXPECT_NE(Allowed.Out.find("\nSent : 2\nReceived : 2\nLost : 0\n"), std::string::npos) << Allowed.Out;

    const TRun Denied = RunAsUser("1 0");
    EXPECT_EQ(Denied.Status, 2) << Denied.Err;
    EXPECT_EQ(MemoLines(Denied.Out).size(), 0u) << Denied.Out;
    // Both ticks tried to send and were refused, so they count as sent and not as lost. The error
    // is followed by the hint, which is compared with the one the platform code provides, so
    // rewording it there does not break this test.
    EXPECT_NE(Denied.Out.find("\nSent : 2\nReceived : 0\nLost : 0\n"), std::string::npos) << Denied.Out;
    const auto Errors = Lines(Denied.Err);
    ASSERT_GE(Errors.size(), 2u) << Denied.Err;
    EXPECT_EQ(Errors[0], "Socket Error # 10013  Access denied.");
    EXPECT_EQ(Errors[1], platform::ENetAccessDenied::Hint());
}

// Counts the times a file is opened (by any process) while the object lives.
class TOpenCounter {
public:
    // The watch is on the file itself, so it also sees opens that reach it by another path, as
    // when ip lays it over /etc/hosts in the namespace. It has to exist before the program starts,
    // because earlier opens are not reported.
    explicit TOpenCounter(const std::filesystem::path& File)
        : FWatch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched too: identical events in a row would merge.
        if (FWatch >= 0) ::inotify_add_watch(FWatch, File.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~TOpenCounter() { ::close(FWatch); }
    TOpenCounter(const TOpenCounter&) = delete;
    TOpenCounter& operator=(const TOpenCounter&) = delete;

    // Takes in all events waiting at the moment and adds them to the total, so repeated calls do
    // not lose earlier counts. The descriptor does not block: when no event is left the read fails
    // and the loop ends.
    int Opens()
    {
        // The buffer is read through a pointer to the event structure, so it has to be aligned for
        // that type and not just for characters.
        alignas(inotify_event) char Events[4096];
        for (ssize_t Got; (Got = ::read(FWatch, Events, sizeof Events)) > 0;) {
            for (char* At = Events; At < Events + Got;) {
                const auto* Event = reinterpret_cast<const inotify_event*>(At);
                if (Event->mask & IN_OPEN) ++FOpens;
                // Events vary in length: a fixed head is followed by len bytes of name, so the
                // next one starts after both. Stepping by the size of the head alone would go
                // wrong as soon as an event carried a name.
                At += sizeof(inotify_event) + Event->len;
            }
        }
        return FOpens;
    }

private:
    int FWatch;
    int FOpens = 0;
};

// The hosts file stands for the resolver: each lookup of a name reads it once.
TEST_F(TermInNamespace, EachTickLooksTheHostUpOnce)
{
    if (!HasNames) GTEST_SKIP() << "this system has no /etc/hosts for the namespace's to cover";
    // Opened for appending, so the entries that SetUp wrote stay in place.
    std::ofstream(Etc / "hosts", std::ios::app) << "127.0.0.9 fouronly.test\n";
    const bool HaveIPv6 = std::system(("ip -n " + Net->Name() + " -6 addr show dev lo | grep -q '::1'").c_str()) == 0;
    if (HaveIPv6) Net->Ip("-6 addr add fd00::7/128 dev lo nodad");
    // The counter is made before the run and read after it, so it covers that one run from start
    // to end. The result is the total for the run, including opens that have nothing to do with a
    // tick.
    const auto Opens = [this](const std::string& Host) {
        TOpenCounter Counter(Etc / "hosts");
        const TRun Result = Run("--interval 1000 --timeout 300 --count 3 --no-db " + Host);
        EXPECT_EQ(Result.Status, 0) << Host << ": " << Result.Err;
        return Counter.Opens();
    };
    // Whatever the program reads of the file besides the ticks' lookups.
    const int Besides = Opens("127.0.0.9");
    // Three ticks must add exactly three opens to those of a run with a plain address, which needs
    // no lookup of a name. If one run opens the file 1 time besides, the other has to reach 4. A
    // second lookup in each tick, say for the other version, would give 6 more instead of 3.
    EXPECT_EQ(Opens("fouronly.test") - Besides, 3);
    if (HaveIPv6) {
        EXPECT_EQ(Opens("sixonly.test") - Besides, 3) << "the version and the address in one lookup";
    }
}

// harrowmark-term --path in the client namespace of a row of routers, with
// names for two of the routers' addresses in its hosts file.
class TermPath : public icmp::testing::PathNetwork {
protected:
    std::filesystem::path Etc;

    void SetUp() override
    {
        PathNetwork::SetUp();
        // A skip in the base class returns from its SetUp only, so it has to be asked about here.
        // Going on would use a client namespace that may not exist.
        if (IsSkipped()) return;
        Etc = std::filesystem::path("/etc/netns") / Client->Name();
        std::filesystem::create_directories(Etc);
        if (std::filesystem::exists("/etc/hosts")) {
            std::ofstream(Etc / "hosts") << "127.0.0.1 localhost\n10.201.2.2 r2.test\n";
        }
        if (std::filesystem::exists("/etc/resolv.conf")) std::ofstream(Etc / "resolv.conf") << "nameserver 127.0.0.1\n";
    }
    void TearDown() override
    {
        if (Etc.empty()) return;
        std::filesystem::remove_all(Etc);
        std::error_code Ignored;
        std::filesystem::remove(Etc.parent_path(), Ignored);
    }

    // Without a folder for the route-change table, none is written.
    TStartedTerm Start(const std::string& Folder = {}, const std::vector<std::string>& Extra = {}) const
    {
        std::vector<std::string> Args{"ip", "netns", "exec", Client->Name(), HARROWMARK_TERM_PROGRAM, "--path",
                                      "-i", "0.2", "-W", "2", HostAddress};
        // The host is the last argument, and inserting just before it keeps it there. The lines
        // that follow do the same, so the folder options also end up between the extra ones and
        // the host.
        Args.insert(Args.end() - 1, Extra.begin(), Extra.end());
        if (Folder.empty()) Args.insert(Args.end() - 1, "--no-db");
        else Args.insert(Args.end() - 1, {"--dir", Folder});
        return StartTerm(Args, false);
    }

    // Can be called while the program is still running, so a test can poll it. The text may then
    // end in the middle of a line or a table.
    static std::string Output(const TStartedTerm& Started) { return ReadFile(Started.Dir / "out"); }
};

// The hop lines of the last table in a run's output.
std::vector<std::string> LastTable(const std::string& Out)
{
    std::vector<std::string> Table;
    for (const std::string& Line : Lines(Out)) {
        // Each heading discards the rows gathered so far, which leaves those of the last table. A
        // row is known by its hop number, set to the right in the first three columns, so the
        // third character is a digit. The cast is needed because isdigit is undefined for negative
        // character values, which the bytes of the graph can be.
        if (Line.rfind("Hop ", 0) == 0) Table.clear();
        else if (Line.size() > 4 && Line.substr(0, 3).find_first_not_of(' ') != std::string::npos &&
                 std::isdigit(static_cast<unsigned char>(Line[2])))
            Table.push_back(Line);
    }
    return Table;
}

TEST_F(TermPath, ListsEveryHopInOrderWithTheNamesFoundBesideTheProbes)
{
    const TRun Counted = RunTerm(std::string("--path --no-db -c 2 -i 0.2 -W 2 ") + HostAddress, "ip netns exec " + Client->Name());
    EXPECT_EQ(Counted.Status, 0) << Counted.Err;
    // Two rounds were asked for, so the second has to appear and a third must not.
    EXPECT_NE(Counted.Out.find("round 2\n"), std::string::npos) << Counted.Out;
    EXPECT_EQ(Counted.Out.find("round 3"), std::string::npos) << Counted.Out;
    const std::vector<std::string> Table = LastTable(Counted.Out);
    const std::vector<std::string> Expected{"10.201.1.1", "10.201.2.2", "10.201.3.2", HostAddress};
    ASSERT_EQ(Table.size(), Expected.size()) << Counted.Out;
    for (std::size_t I = 0; I < Expected.size(); ++I) {
        EXPECT_NE(Table[I].find(Expected[I]), std::string::npos) << Table[I];
        // The column of probes sent must read 2 and the loss 0.0 at every hop, so each round
        // probed each hop and all of them answered.
        EXPECT_NE(Table[I].find("    2    0.0 "), std::string::npos) << Table[I];
    }
    // The path of a probe target is the path to its host.
    const TRun OfTarget = RunTerm("--path --no-db -c 1 -W 2 'https://" + std::string(HostAddress) + ":8443/x'",
                                  "ip netns exec " + Client->Name());
    EXPECT_EQ(OfTarget.Status, 0) << OfTarget.Err;
    EXPECT_NE(OfTarget.Out.find("Path to " + std::string(HostAddress) + ", round 1\n"), std::string::npos)
        << OfTarget.Out;
    EXPECT_EQ(LastTable(OfTarget.Out).size(), Expected.size()) << OfTarget.Out;

    // The skip comes after the checks above, which have been made by then and still count if they
    // failed. Only the part with names needs the hosts file.
    if (!std::filesystem::exists("/etc/hosts")) GTEST_SKIP() << "no /etc/hosts to give the names in";
    const TStartedTerm Started = Start();
    // The names are looked up beside the probes, so a table may first show the bare address. The
    // run has no count and goes on printing until the name turns up, instead of relying on a
    // particular round.
    EXPECT_TRUE(WaitFor([&] { return Output(Started).find("r2.test (10.201.2.2)") != std::string::npos; }));
    StopTerm(Started, SIGINT);
}

// With a route rule, the change is also an alert, cleared once 3 rounds
// passed without another.
TEST_F(TermPath, ASwappedRouteGivesOneChangeLineAndOneRow)
{
    cairn::testing::TTempFolder Folder;
    const TStartedTerm Started = Start(Folder.Path(), {"--alert", "route:3 warn=1"});
    // The program has to know the old route before it can notice a change, so the swap waits until
    // the second round has begun to show.
    EXPECT_TRUE(WaitFor([&] { return Output(Started).find("round 2\n") != std::string::npos; }));
    SwapRoute();
    EXPECT_TRUE(WaitFor([&] {
        const std::string Out = Output(Started);
        // Waits for a second mention of a round after the change line. By then the output has gone
        // on past the first round that follows the change, so the table checked at the end is one
        // of the new route.
        const auto Change = Out.find("Route changed");
        return Change != std::string::npos && Out.find("round", Out.find("round", Change) + 1) != std::string::npos;
    }));
    EXPECT_TRUE(WaitFor([&] { return ReadFile(Started.Dir / "err").find("CLEAR ") != std::string::npos; }));
    const TRun Run = StopTerm(Started, SIGINT);
    // The search result is used as a position in the next line, where a missing text would throw
    // an exception. Stopping here shows the error output instead.
    ASSERT_NE(Run.Err.find("ALERT"), std::string::npos) << Run.Err;
    const std::string Alerts = Run.Err.substr(Run.Err.find("ALERT"));
    const std::string Raised = std::string("ALERT warning 1 route changes in the last 3 rounds >= 1 on ") + HostAddress +
                               "\nCLEAR 0 route changes in the last 3 rounds < 1 on " + HostAddress + " after ";
    EXPECT_EQ(Alerts.substr(0, Raised.size()), Raised) << Run.Err;
    EXPECT_EQ(std::count(Alerts.begin(), Alerts.end(), '\n'), 2) << Run.Err;
    EXPECT_EQ(Run.Status, 0);
    std::vector<std::string> Changes;
    for (const std::string& Line : Lines(Run.Out)) {
        if (Line.rfind("Route changed", 0) == 0) Changes.push_back(Line);
    }
    // Exactly one change line is expected, although the route stays swapped for all later rounds.
    // The new path is one hop shorter, 3 instead of 4, and goes through a different router in the
    // middle.
    EXPECT_EQ(Changes, std::vector<std::string>{"Route changed: 10.201.1.1 10.201.2.2 10.201.3.2 10.201.4.2 -> "
                                                "10.201.1.1 10.201.5.2 10.201.4.2"});
    const std::vector<std::string> Table = LastTable(Run.Out);
    // Also protects the indexing below. A fourth row would mean that the last hop of the longer,
    // old route was still being shown.
    ASSERT_EQ(Table.size(), 3u) << Run.Out;
    // The new route's hops count from the change: fewer probes than the first hop's.
    EXPECT_LT(std::stoi(Table[1].substr(46, 5)), std::stoi(Table[0].substr(46, 5))) << Run.Out;
    EXPECT_EQ(test::LogRows(Folder.Path(), {"Id", "Host", "OldRoute", "NewRoute"}, "harrowmark_routes"),
              (std::vector<std::vector<std::string>>{{"1", HostAddress, "10.201.1.1 10.201.2.2 10.201.3.2 10.201.4.2",
                                                      "10.201.1.1 10.201.5.2 10.201.4.2"}}));
}

TEST(TermOptions, PathRoundsComeEverySecondUnlessAnIntervalIsGiven)
{
    const TTermOptions Path = ParseTermOptions({"--path", "-c", "3", "example.test"});
    EXPECT_TRUE(Path.Path);
    EXPECT_EQ(Path.Interval, 1000);
    EXPECT_EQ(Path.Count, 3);
    // The interval stands before --path here, so the default of one second must not overwrite a
    // value that was already read.
    EXPECT_EQ(ParseTermOptions({"-i", "2.5", "--path", "example.test"}).Interval, 2500);
    EXPECT_FALSE(ParseTermOptions({"example.test"}).Path);
    EXPECT_EQ(ParseTermOptions({"example.test"}).Interval, 5000);
    EXPECT_THROW(ParseTermOptions({"--path=yes", "example.test"}), EUsageError);
}

TEST(ProbeTarget, TargetsAreReadAndBadOnesNamed)
{
    // A plain host has port 0, as an echo uses none. Web targets without a port get 80 or 443 by
    // their scheme. The brackets around an IPv6 address are taken off, and a colon in the path, as
    // in the last row, must not be read as the start of a port.
    const struct {
        const char* Text;
        TProbeKind Kind;
        const char* Host;
        int Port;
        bool Tls;
    } Good[] = {
        {"example.test", TProbeKind::Echo, "example.test", 0, false},
        {"tcp://example.test:443", TProbeKind::Tcp, "example.test", 443, false},
        {"tcp://[fd00::1]:65535", TProbeKind::Tcp, "fd00::1", 65535, false},
        {"udp://10.0.0.1:53", TProbeKind::Udp, "10.0.0.1", 53, false},
        {"http://example.test/health?x=1", TProbeKind::Http, "example.test", 80, false},
        {"https://example.test", TProbeKind::Http, "example.test", 443, true},
        {"https://[fd00::1]:8443/a:b", TProbeKind::Http, "fd00::1", 8443, true},
    };
    for (const auto& G : Good) {
        const TProbeTarget Target = ParseProbeTarget(G.Text);
        EXPECT_EQ(Target.Kind, G.Kind) << G.Text;
        EXPECT_EQ(Target.Host, G.Host) << G.Text;
        EXPECT_EQ(Target.Port, G.Port) << G.Text;
        EXPECT_EQ(Target.Tls, G.Tls) << G.Text;
    }
    // The messages are compared whole. They quote the target as typed and, where the form is
    // wrong, show the right one. A port left empty after its colon is reported as a bad number,
    // whereas a missing colon is reported as a missing port.
    const struct {
        const char* Text;
        const char* Message;
    } Bad[] = {
        {"tcp://example.test", "no port in 'tcp://example.test' (tcp://HOST:PORT)"},
        {"udp://[fd00::1]", "no port in 'udp://[fd00::1]' (udp://HOST:PORT)"},
        {"tcp://:80", "no host in 'tcp://:80' (tcp://HOST:PORT)"},
        {"https:///x", "no host in 'https:///x' (https://HOST[:PORT][/PATH])"},
        {"tcp://h:0", "the port in 'tcp://h:0' must be a whole number from 1 to 65535"},
        {"udp://h:65536", "the port in 'udp://h:65536' must be a whole number from 1 to 65535"},
        {"http://h:70000/", "the port in 'http://h:70000/' must be a whole number from 1 to 65535"},
        {"tcp://h:8x", "the port in 'tcp://h:8x' must be a whole number from 1 to 65535"},
        {"tcp://h:", "the port in 'tcp://h:' must be a whole number from 1 to 65535"},
        {"http://user:secret@h/", "a user name or password in 'http://user:secret@h/' is not sent "
                                  "(http://HOST[:PORT][/PATH])"},
        {"ftp://h:21", "unknown probe kind 'ftp' in 'ftp://h:21' (tcp://, udp://, http:// or https://)"},
        {"://h", "unknown probe kind '' in '://h' (tcp://, udp://, http:// or https://)"},
    };
    for (const auto& B : Bad) {
        try {
            ParseProbeTarget(B.Text);
            ADD_FAILURE() << B.Text;
        } catch (const EProbeTargetError& Error) {
            EXPECT_STREQ(Error.what(), B.Message);
        }
    }
    // A bad target has to reach the caller of the option parser as a usage error, so the program
    // prints its usage and ends with status 2. This holds for a path view as well.
    EXPECT_THROW(ParseTermOptions({"tcp://h:99999"}), EUsageError);
    EXPECT_THROW(ParseTermOptions({"gopher://h"}), EUsageError);
    EXPECT_THROW(ParseTermOptions({"--path", "ftp://h"}), EUsageError);
    // A path view of a probe target shows the path to its host.
    EXPECT_TRUE(ParseTermOptions({"--path", "https://h/x"}).Path);
    EXPECT_EQ(ProbedHost("https://[fd00::1]:8443/x"), "fd00::1");
    EXPECT_EQ(ProbedHost("example.test"), "example.test");
    EXPECT_EQ(ProbedHost("tcp://h"), "tcp://h") << "no whole target: as given";
}

// TCP-connect probes against a port that listens, one that refuses, one
// whose SYNs are dropped and an unreachable network, each outcome under its
// own word in memo and table.
TEST_F(TermInNamespace, TcpProbesTellOpenRefusedAndSilentPorts)
{
    // The socket is created while the thread is inside the namespace and belongs to it from then
    // on, so it keeps listening there after the function has left. The kernel completes
    // connections on a listening socket by itself, so nobody has to accept them for the probe to
    // see an open port.
    const int Listener = [this] {
        icmp::testing::TInsideNamespace Inside(*Net);
        const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(7001);
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 || ::listen(Fd, 8) != 0) return -1;
        return Fd;
    }();
    ASSERT_GE(Listener, 0);
    const bool Nft = std::system("command -v nft >/dev/null 2>&1") == 0;
    if (Nft) {
        Net->Exec("nft add table ip t");
        Net->Exec("nft add chain ip t i '{ type filter hook input priority 0; }'");
        Net->Exec("nft add rule ip t i tcp dport 7003 drop");
    }
    cairn::testing::TTempFolder Folder;
    test::CreateLogTable(Folder.Path());
    Net->Ip("route add unreachable 192.0.2.0/24");
    // Status 0 belongs to the open port alone; a refusal is an answer from the host but still
    // counts as a failed probe. The sender's address is all zeros where nobody replied. The
    // table's column holds 10 characters, so TcpUnreachable, with 14, is stored as TcpUnreach.
    const struct {
        const char* Target;
        int Status;
        const char* Word;
        const char* From;
        const char* Logged;  // the word as the table's column holds it
    } Cases[] = {{"tcp://127.0.0.1:7001", 0, "TcpOpen", "127.0.0.1", "TcpOpen"},
                 {"tcp://127.0.0.1:7002", 1, "TcpRefused", "127.0.0.1", "TcpRefused"},
                 {"tcp://127.0.0.1:7003", 1, "TcpTimeOut", "0.0.0.0", "TcpTimeOut"},
                 {"tcp://192.0.2.9:80", 1, "TcpUnreachable", "0.0.0.0", "TcpUnreach"}};
    std::vector<std::vector<std::string>> Expected;
    for (const auto& C : Cases) {
        // Without the rule that drops its packets, this port would refuse at once like the one
        // before it, so the case cannot be set up.
        if (!Nft && std::string(C.Word) == "TcpTimeOut") continue;
        const TRun R = Run("-c 1 -W 0.5 --dir '" + Folder.Path() + "' " + C.Target);
        EXPECT_EQ(R.Status, C.Status) << C.Word << R.Err;
        const auto Memo = MemoLines(R.Out);
        ASSERT_FALSE(Memo.empty()) << R.Out << R.Err;
        EXPECT_EQ(Memo[0].rfind(std::string(C.Target) + " " + C.Word + " " + C.From + " 0.0.0.0  ", 0), 0u) << Memo[0];
        // The id comes from the number of rows expected so far, not from the place in the list of
        // cases. Leaving out the silent port therefore does not shift the ids of the cases after
        // it.
        Expected.push_back({std::to_string(Expected.size() + 1), C.Target, C.Logged, C.From});
    }
    ::close(Listener);
    EXPECT_EQ(test::LogRows(Folder.Path(), {"Id", "Host", "Status", "FromIpAddress"}), Expected);
    const TRun Bad = Run("-c 1 --no-db tcp://127.0.0.1:70000");
    EXPECT_EQ(Bad.Status, 2);
    EXPECT_NE(Bad.Err.find("must be a whole number from 1 to 65535"), std::string::npos) << Bad.Err;
}

// UDP and HTTP(S) probes against peers started in the namespace: each
// outcome under its word in memo, table and exit status; the reason of a
// certificate that does not verify said beside it; refusals and timeouts
// counted apart in the closing statistics.
TEST_F(TermInNamespace, UdpAndHttpProbesAreLoggedUnderTheirWords)
{
    cairn::testing::TTempFolder Certificates;
    const test::TTestCertificates Made = test::MakeTestCertificates(Certificates.Path());
    std::unique_ptr<test::TUdpPeer> Dns;
    std::unique_ptr<test::THttpPeer> Web, Silent;
    std::unique_ptr<test::TTlsPeer> Tls;
    std::uint16_t Closed = 0;
    {
        // The peers have to open their sockets inside the namespace where the program will look
        // for them. The free port is picked there as well and then left without a listener, so
        // that a probe to it is refused.
        icmp::testing::TInsideNamespace Inside(*Net);
        Dns = std::make_unique<test::TUdpPeer>(test::TUdpPeer::TMode::Answer);
        Web = std::make_unique<test::THttpPeer>(200);
        Silent = std::make_unique<test::THttpPeer>(-1);
        if (!Made.Folder.empty()) Tls = std::make_unique<test::TTlsPeer>(Made.Good, Made.GoodKey);
        Closed = test::FreePort();
    }
    // Puts together a target on the loopback address. The ports are not fixed but come from the
    // peers, so two runs do not collide.
    const auto At = [](const char* Scheme, std::uint16_t Port, const char* Path = "") {
        return std::string(Scheme) + "://127.0.0.1:" + std::to_string(Port) + Path;
    };
    cairn::testing::TTempFolder Folder;
    test::CreateLogTable(Folder.Path());
    Net->Ip("route add unreachable 192.0.2.0/24");
    const struct {
        std::string Target;
        int Status;
        const char* Word;
        const char* Logged;  // the word as the table's column holds it
    } Cases[] = {
        {At("udp", Dns->Port()), 0, "UdpReply", "UdpReply"},
        {At("udp", Closed), 1, "UdpRefused", "UdpRefused"},
        {"udp://192.0.2.9:53", 1, "UdpUnreachable", "UdpUnreach"},
        {"http://192.0.2.9/", 1, "HttpFailed", "HttpFailed"},
        {At("http", Web->Port(), "/health"), 0, "Http200", "Http200"},
        {At("http", Silent->Port(), "/"), 1, "HttpTimeOut", "HttpTimeOu"},
        {Tls && Tls->Ready() ? At("https", Tls->Port(), "/") : std::string(), 1, "HttpBadCert", "HttpBadCer"},
    };
    std::vector<std::vector<std::string>> Expected;
    for (const auto& C : Cases) {
        if (C.Target.empty()) continue;  // no openssl tool to serve TLS
        const TRun R = Run("-c 1 -W 0.5 --dir '" + Folder.Path() + "' '" + C.Target + "'");
        EXPECT_EQ(R.Status, C.Status) << C.Word << R.Err;
        const auto Memo = MemoLines(R.Out);
        ASSERT_FALSE(Memo.empty()) << R.Out << R.Err;
        // The outcome is looked for in the last memo line because a bad certificate puts its
        // reason on a line before it. Those two lines still make a single row in the table.
        EXPECT_NE(Memo.back().find(C.Target + " " + C.Word + " "), std::string::npos) << R.Out;
        Expected.push_back({std::to_string(Expected.size() + 1), C.Target, C.Logged});
        if (std::string(C.Word) == "HttpBadCert") {
            EXPECT_EQ(Memo.size(), 2u) << R.Out;
            EXPECT_EQ(Memo[0].rfind(C.Target + ": ", 0), 0u) << "the reason first: " << R.Out;
        }
    }
    EXPECT_EQ(test::LogRows(Folder.Path(), {"Id", "Host", "Status"}), Expected);

    // Both refusals are part of the 2 lost ones, and the two lines that follow split that number
    // into 0 timed out and 2 refused. The JSON run below checks the opposite split under its own
    // keys.
    const TRun Refused = Run("-c 2 -i 0.2 --no-db " + At("udp", Closed));
    EXPECT_NE(Refused.Out.find("\nLost : 2\n"), std::string::npos) << Refused.Out;
    EXPECT_NE(Refused.Out.find("\nTimed out : 0\nRefused : 2\n"), std::string::npos) << Refused.Out;
    const TRun Timeouts = Run("-c 1 -W 0.3 --no-db --json " + At("http", Silent->Port(), "/"));
    EXPECT_NE(Timeouts.Out.find("\"refused\":0"), std::string::npos) << Timeouts.Out;
    EXPECT_NE(Timeouts.Out.find("\"timed_out\":1"), std::string::npos) << Timeouts.Out;
    for (const char* Bad : {"udp://127.0.0.1:70000", "ftp://127.0.0.1/"}) {
        const TRun R = Run(std::string("-c 1 --no-db ") + Bad);
        EXPECT_EQ(R.Status, 2) << Bad;
        EXPECT_NE(R.Err.find(Bad), std::string::npos) << R.Err;
    }
    icmp::testing::TInsideNamespace Inside(*Net);  // the peers close in their namespace
    Tls.reset();
}

TEST(PathTable, SilentAndRateLimitedHopsAreShownAsSuch)
{
    std::vector<icmp::TPathHop> Hops(3);
    Hops[0].Address = "10.0.0.1";
    Hops[2].Address = "10.0.0.3";
    // All three hops were sent 4 probes, so the loss follows from the replies: the first hop
    // answered one, which gives 75.0, the second none, and the third all of them.
    for (auto& Hop : Hops) {
        for (int I = 0; I < 4; ++I) Hop.Statistics.ProbeSent();
    }
    Hops[0].Statistics.Answered(1500);
    Hops[0].Recent = {std::nullopt, 1500, std::nullopt, std::nullopt};
    Hops[1].Recent.assign(4, std::nullopt);
    // The replies are 2000, 2250, 2500 and 2750 microseconds. In milliseconds the last is 2.75,
    // the lowest 2.00, the average 2.375, shown as 2.38, and the highest 2.75. Each differs from
    // the one before by 0.25, the final figure in the row.
    for (int I = 0; I < 4; ++I) {
        Hops[2].Statistics.Answered(2000 + I * 250);
        Hops[2].Recent.push_back(2000 + I * 250);
    }
    // Stands in for the name lookup. An address without a name gives no value and is shown alone,
    // while one with a name is shown as the name followed by the address in parentheses.
    const auto Lines = PathTableLines(Hops, [](const std::string& Address) -> std::optional<std::string> {
        if (Address == "10.0.0.3") return "host.test";
        return std::nullopt;
    });
    // One heading and three hops. The first hop lost probes although a hop behind it answered
    // every one, so its losses are put down to a limit on its replies. The second hop never
    // answered at all and must not get that remark.
    ASSERT_EQ(Lines.size(), 4u);
    EXPECT_EQ(Lines[1].substr(0, 15), "  1  10.0.0.1  ");
    const std::string Blank(8, ' ');  // the rounds before the first
    EXPECT_NE(Lines[1].find("    4   75.0     1.50     1.50     1.50     1.50     0.00  " + Blank +
                            "\u00d7\u2588\u00d7\u00d7  rate-limited"),
              std::string::npos)
        << Lines[1];
    EXPECT_NE(Lines[2].find("(no answer)"), std::string::npos) << Lines[2];
    EXPECT_EQ(Lines[2].find("rate-limited"), std::string::npos) << Lines[2];
    EXPECT_EQ(Lines[2].substr(Lines[0].find("Graph")), Blank + "\u00d7\u00d7\u00d7\u00d7")
        << "the graph in its column without figures: " << Lines[2];
    EXPECT_NE(Lines[3].find("host.test (10.0.0.3)"), std::string::npos) << Lines[3];
    EXPECT_NE(Lines[3].find("    2.75     2.00     2.38     2.75     0.25  " + Blank + "\u2586\u2586\u2587\u2588"),
              std::string::npos)
        << Lines[3];
}

// Each round one column, scaled to the highest shown, the latest on the
// right; older rounds beyond the width are left out.
TEST(PathTable, TheHopGraphScalesTheRoundsShownToTheirHighest)
{
    using TRecent = std::deque<std::optional<std::int64_t>>;
    // The expected bars fit a level of 1 plus the whole part of 7 times the value over the highest
    // one shown. For 100, 700 and 350 that gives 1 + 1, 1 + 7 and 1 + 3, so bars 2, 8 and 4 of 8.
    // Two zeros have a highest value of 0 and must give the lowest bar rather than a division by
    // zero. An empty history fills the width with blanks.
    const struct {
        TRecent Recent;
        std::size_t Width;
        std::string Graph;
    } Cases[] = {
        {{}, 3, "   "},
        {{0, 0}, 2, "\u2581\u2581"},
        {{100, 700, 350, std::nullopt}, 4, "\u2582\u2588\u2584\u00d7"},
        {{9000, 100, 200}, 2, "\u2584\u2588"},  // the 9000 is out of view: no part of the scale
        {{std::nullopt}, 1, "\u00d7"},
    };
    for (const auto& C : Cases) EXPECT_EQ(HopSparkline(C.Recent, C.Width), C.Graph) << C.Graph;
}

}  // namespace
}  // namespace harrowmark::app

namespace harrowmark::app {
namespace {

// Each line of a --json run parsed on its own: an object per outcome, then
// the closing statistics.
std::vector<QJsonObject> JsonLines(const std::string& Out)
{
    std::vector<QJsonObject> Objects;
    for (const std::string& Line : Lines(Out)) {
        QJsonParseError Error{};
        const QJsonDocument Document = QJsonDocument::fromJson(QByteArray::fromStdString(Line), &Error);
        // A line that does not parse is reported, yet an object is still added for it, empty if
        // need be. The number of objects thus stays equal to the number of lines, which the
        // callers check before indexing.
        EXPECT_EQ(Error.error, QJsonParseError::NoError) << Line;
        EXPECT_TRUE(Document.isObject()) << Line;
        Objects.push_back(Document.object());
    }
    return Objects;
}

void ExpectUtcMillisecondTime(const QJsonObject& Object)
{
    // Requires three digits of milliseconds and the final Z for UTC. The anchors make sure nothing
    // else surrounds the time, and the pattern is compiled once for all calls.
    static const QRegularExpression Iso(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
    EXPECT_TRUE(Iso.match(Object["time"].toString()).hasMatch()) << Object["time"].toString().toStdString();
}

TEST_F(TermInNamespace, JsonWritesOneObjectPerOutcomeAndTheStatisticsLast)
{
    const TRun Answered = Run("--json --interval 1000 --timeout 5000 --count 2 --size 40 --no-db 127.0.0.1");
    EXPECT_EQ(Answered.Status, 0) << Answered.Err;
    const auto Objects = JsonLines(Answered.Out);
    // Two outcomes and the closing object. As an assertion it also protects the fixed indices used
    // below.
    ASSERT_EQ(Objects.size(), 3u) << Answered.Out;
    for (int I = 0; I < 2; ++I) {
        const QJsonObject& Outcome = Objects[static_cast<std::size_t>(I)];
        EXPECT_EQ(Outcome["type"].toString(), "outcome");
        ExpectUtcMillisecondTime(Outcome);
        EXPECT_EQ(Outcome["host"].toString(), "127.0.0.1");
        EXPECT_EQ(Outcome["address"].toString(), "127.0.0.1");
        EXPECT_EQ(Outcome["status"].toString(), "Echo");
        EXPECT_TRUE(Outcome["rtt_us"].isDouble());
        EXPECT_GE(Outcome["rtt_us"].toInteger(), 0);
        EXPECT_EQ(Outcome["bytes"].toInt(), 40);
        // 64 is the usual starting value on Linux, and on the loopback no router lowers it.
        EXPECT_EQ(Outcome["ttl"].toInt(), 64);
        EXPECT_EQ(Outcome["seq"].toInt(), I + 1);
    }
    const QJsonObject& Closing = Objects.back();
    EXPECT_EQ(Closing["type"].toString(), "statistics");
    ExpectUtcMillisecondTime(Closing);
    EXPECT_EQ(Closing["sent"].toInt(), 2);
    EXPECT_EQ(Closing["received"].toInt(), 2);
    EXPECT_EQ(Closing["lost"].toInt(), 0);
    EXPECT_EQ(Closing["loss_percent"].toDouble(), 0.0);
    EXPECT_EQ(Closing["window"].toObject()["outcomes"].toInt(), 2);
    EXPECT_TRUE(Closing["window"].toObject()["p95_ms"].isDouble());
    // The added figures, from the two round trips the outcome lines carry.
    const double A = Objects[0]["rtt_us"].toDouble() / 1000, B = Objects[1]["rtt_us"].toDouble() / 1000;
    for (const char* Series : {"window", "run"}) {
        SCOPED_TRACE(Series);
        const QJsonObject Figures = Closing[Series].toObject();
        EXPECT_EQ(Figures["outcomes"].toInt(), 2);
        EXPECT_NEAR(Figures["mean_ms"].toDouble(), (A + B) / 2, 1e-9);
        EXPECT_NEAR(Figures["stddev_ms"].toDouble(), std::abs(A - B) / std::sqrt(2.0), 1e-9);
        EXPECT_NEAR(Figures["mean_difference_ms"].toDouble(), std::abs(A - B), 1e-9);
        EXPECT_NEAR(Figures["jitter_ms"].toDouble(), std::abs(A - B) / 16, 1e-9);
        EXPECT_EQ(Figures["max_ms"].toDouble(), std::max(A, B));
        // With two values the 99th percentile is the larger one. The tolerance of a thousandth is
        // there for the run, whose ranks are approximate; the window's are exact, which the last
        // check in this loop states.
        EXPECT_NEAR(Figures["p99_ms"].toDouble(), std::max(A, B), std::max(A, B) * 0.001 + 1e-9);
        EXPECT_EQ(Figures["slow_percent"].toDouble(), 0.0);
        EXPECT_EQ(Figures["slow_threshold_ms"].toDouble(), 100.0);
        EXPECT_GT(Figures["mos"].toDouble(), 4.4) << "a loopback call is as good as G.711 gets";
        EXPECT_EQ(Figures["ranks_exact"].toBool(), std::string(Series) == "window");
    }

    // No reply: what the outcome cannot know is null, not a stale figure.
    Net->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    const TRun Silent = Run("--json --interval 1000 --timeout 300 --count 1 --no-db 127.0.0.1");
    EXPECT_EQ(Silent.Status, 1) << Silent.Err;
    const auto Lost = JsonLines(Silent.Out);
    ASSERT_EQ(Lost.size(), 2u) << Silent.Out;
    EXPECT_EQ(Lost[0]["status"].toString(), "TimeOut");
    // A missing value has to be null and not 0, since 0 would look like a very fast reply or a
    // real address field.
    for (const char* Key : {"rtt_us", "address", "ttl"}) EXPECT_TRUE(Lost[0][Key].isNull()) << Key;
    EXPECT_EQ(Lost[1]["lost"].toInt(), 1);
    EXPECT_EQ(Lost[1]["loss_percent"].toDouble(), 100.0);
    EXPECT_TRUE(Lost[1]["min_ms"].isNull());
    EXPECT_TRUE(Lost[1]["window"].toObject()["mean_ms"].isNull());
    for (const char* Key : {"mean_ms", "stddev_ms", "mean_difference_ms", "mos", "slow_percent"})
        EXPECT_TRUE(Lost[1]["run"].toObject()[Key].isNull()) << Key;
    // The loss is known even without any reply, so it stays a number while the figures computed
    // from round trips are null.
    EXPECT_EQ(Lost[1]["run"].toObject()["loss_percent"].toDouble(), 100.0);
}

}  // namespace
}  // namespace harrowmark::app

namespace harrowmark::app {
namespace {

// --diagnose with each cause created for real; each Expected text starts a
// line of the output.
struct TDiagnosisCase {
    // Name appears only in the failure messages. The expected texts are starts of lines, so the
    // parts that vary, such as a round-trip time, can be left off at the end.
    const char* Name;
    int Status;
    std::vector<std::string> Expected;
};

void ExpectDiagnosis(const TRun& Run, const TDiagnosisCase& Case)
{
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Run.Status, Case.Status) << Run.Out << Run.Err;
    const auto Got = Lines(Run.Out);
    for (const std::string& Start : Case.Expected) {
        // Each expected start may match any line, so neither the order of the lines nor extra
        // lines between them are checked. On a mismatch the whole output is shown.
        const auto Starts = [&Start](const std::string& Line) { return Line.rfind(Start, 0) == 0; };
        EXPECT_NE(std::find_if(Got.begin(), Got.end(), Starts), Got.end()) << "missing: " << Start << "\n"
                                                                           << Run.Out;
    }
}

TEST_F(TermInNamespace, DiagnoseNamesEachCauseThatKeepsAPingFromGoingOut)
{
    if (!HasNames) GTEST_SKIP() << "this system has no /etc/hosts for the namespace's to cover";
    std::ofstream(Etc / "hosts", std::ios::app) << "127.0.0.9 fouronly.test\n10.203.9.9 noroute.test\n"
                                                   "fd03::9 noroute6.test\n";
    // The advice in the output contains the path of the program file itself, so the expected text
    // has to be built from the same path that is run.
    const std::string Program = HARROWMARK_TERM_PROGRAM;
    const std::string User = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const auto RunAs = [this](const std::string& Prefix, const std::string& Arguments) {
        return RunTerm(Arguments, "ip netns exec " + Net->Name() + " " + Prefix);
    };
    const std::string Remedy = "  -> run 'sysctl net.ipv4.ping_group_range=\"0 2147483647\"' as root, or give the "
                               "program the capability: 'setcap cap_net_raw+ep " +
                               Program + "'";

    ExpectDiagnosis(RunAs("", "--diagnose 127.0.0.1"),
                    {"root", 0, {"ok    name IPv4: 127.0.0.1 is 127.0.0.1", "ok    route IPv4 to 127.0.0.1", "ok    raw ICMP socket IPv4", "ok    echo: reply from 127.0.0.1 in ", "a ping works"}});

    // An empty range of groups together with an unprivileged user closes both ways to send a ping.
    // The output then has to show the chain: the raw socket refused as a note, the datagram socket
    // refused as the failure, the remedy, and the echo that was not sent.
    Net->Exec("sh -c 'echo 1 0 > /proc/sys/net/ipv4/ping_group_range'");
    ExpectDiagnosis(
        RunAs(User, "--diagnose 127.0.0.1"),
        {"no capability, closed group range", 2, {"note  raw ICMP socket IPv4 refused (Operation not permitted): not root and no cap_net_raw; trying an "
                                                  "ICMP datagram socket",
                                                  "FAIL  ICMP datagram socket IPv4 refused (Permission denied): groups 65534 outside "
                                                  "net.ipv4.ping_group_range 1 0",
                                                  Remedy, "FAIL  capability cap_net_raw not held; the program file has no capability attribute", "FAIL  echo: not sent: Socket Error # 10013  Access denied."}});

    // The user is the same as before and still lacks the capability. Since the datagram socket now
    // works, the missing capability is demoted from a failure to a note and the status becomes 0.
    Net->Exec("sh -c 'echo 0 2147483647 > /proc/sys/net/ipv4/ping_group_range'");
    ExpectDiagnosis(RunAs(User, "--diagnose 127.0.0.1"),
                    {"no capability, open group range", 0, {"ok    ICMP datagram socket IPv4", "note  capability cap_net_raw not held; the program file has no capability attribute; ICMP "
                                                                                               "datagram sockets serve instead",
                                                            "ok    echo: reply from 127.0.0.1 in "}});

    ExpectDiagnosis(RunAs("", "--diagnose -W 1 missing.test"),
                    {"name found for neither version", 2, {"FAIL  name IPv4: missing.test has no IPv4 address (name not found)", "FAIL  name IPv6: missing.test has no IPv6 address (name not found)", "FAIL  echo: not sent: Socket Error # 11001  Host not found."}});
    // A missing IPv6 address is a note as long as the other version works. In the run after this
    // one IPv4 is demanded by option, so the same kind of gap becomes a failure with status 2.
    ExpectDiagnosis(RunAs("", "--diagnose fouronly.test"),
                    {"IPv4 only", 0, {"ok    name IPv4: fouronly.test is 127.0.0.9", "note  name IPv6: fouronly.test has no IPv6 address"}});
    ExpectDiagnosis(RunAs("", "--diagnose -4 sixonly.test"),
                    {"IPv4 asked for, IPv6 only", 2, {"FAIL  name IPv4: sixonly.test has no IPv4 address (name not found)"}});

    // The namespace has nothing but its loopback.
    ExpectDiagnosis(RunAs("", "--diagnose -W 1 noroute.test"),
                    {"no route", 2, {"FAIL  route IPv4 to 10.203.9.9: none (Network is unreachable)", "  -> check the network connection and 'ip route'"}});
    const bool HaveIPv6 = std::system(("ip -n " + Net->Name() + " -6 addr show dev lo | grep -q '::1'").c_str()) == 0;
    if (HaveIPv6) {
        ExpectDiagnosis(RunAs("", "--diagnose -W 1 noroute6.test"),
                        {"no IPv6 route", 2, {"note  name IPv4: noroute6.test has no IPv4 address", "FAIL  route IPv6 to fd03::9: none (Network is unreachable)", "  -> check the network connection and 'ip -6 route'"}});
    }
    // A prohibit route in the sender's own namespace makes the kernel refuse at once with a
    // permission error. The output has to tell this apart from a missing route, and from a refused
    // socket, which carries the same system text.
    Net->Ip("route add prohibit 10.203.8.8");
    ExpectDiagnosis(RunAs("", "--diagnose -W 1 10.203.8.8"),
                    {"prohibit route here", 2, {"FAIL  route IPv4 to 10.203.8.8: forbidden by a routing rule (Permission denied)"}});
}

// A router one hop away answers "administratively prohibited" for a network
// its rules forbid; the echo's ICMP error names it.
TEST_F(TermInNamespace, DiagnoseNamesTheRouterThatProhibitsTheEcho)
{
    icmp::testing::TNetNamespace Router("router");
    // The two ends of a virtual cable: v0 stays in the namespace of the fixture and v1 is moved to
    // the router's. Both get an address in the same network and both have to be brought up before
    // anything can pass.
    Net->Ip("link add v0 type veth peer name v1 netns " + Router.Name());
    Net->Ip("addr add 10.204.1.2/24 dev v0");
    Net->Ip("link set v0 up");
    Router.Ip("addr add 10.204.1.1/24 dev v1");
    Router.Ip("link set v1 up");
    Net->Ip("route add default via 10.204.1.1");
    // The order to forward is essential: without it the router would drop packets meant for others
    // and never look up the forbidding route, so no ICMP error would come back.
    Router.Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward'");
    Router.Ip("route add prohibit 10.204.4.0/24");
    const TRun Result = Run("--diagnose -W 5 10.204.4.4");
    // The route check passes here because the sender's own table has a default route. The refusal
    // shows up only when the echo is sent, and the address in the advice is the one the router's
    // error came from.
    ExpectDiagnosis(Result, {"router prohibits", 2, {"ok    route IPv4 to 10.204.4.4", "FAIL  echo: administratively prohibited by 10.204.1.1 (a firewall)", "  -> ask whoever runs 10.204.1.1 to let ICMP echo through"}});
}

}  // namespace
}  // namespace harrowmark::app

namespace harrowmark::app {
namespace {

TEST(TermOptions, MetricsListenTakesLoopbackUnlessRemoteIsAllowed)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Address;
        std::uint16_t Port;
    };
    // A port alone means the IPv4 loopback, and localhost is turned into that address too. Port 0
    // is accepted so that the system can pick a free one. The last two rows give the permission
    // for remote access before and after the address, so the check must wait until all arguments
    // are read.
    const TCase Cases[] = {
        {{"--metrics-listen", "9400", "h"}, "127.0.0.1", 9400},
        {{"--metrics-listen=127.0.0.2:0", "h"}, "127.0.0.2", 0},
        {{"--metrics-listen", "[::1]:9400", "h"}, "::1", 9400},
        {{"--metrics-listen", "localhost:65535", "h"}, "127.0.0.1", 65535},
        {{"--metrics-allow-remote", "--metrics-listen", "0.0.0.0:9400", "h"}, "0.0.0.0", 9400},
        {{"--metrics-listen", "[::]:1", "--metrics-allow-remote", "h"}, "::", 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Args[1]);
        const TTermOptions Options = ParseTermOptions(Case.Args);
        ASSERT_TRUE(Options.MetricsListen.has_value());
        EXPECT_EQ(Options.MetricsListen->Address, Case.Address);
        EXPECT_EQ(Options.MetricsListen->Port, Case.Port);
    }
    EXPECT_FALSE(ParseTermOptions({"h"}).MetricsListen.has_value());
    // The first three are addresses other than loopback without the permission. An IPv6 address
    // needs its brackets, since otherwise the port could not be told from its last part. Names
    // other than localhost are refused, as are 65536, one above the highest port, and a colon with
    // no port after it.
    const std::vector<std::vector<std::string>> Refused = {
        {"--metrics-listen", "0.0.0.0:9400", "h"},
        {"--metrics-listen", "[::]:9400", "h"},
        {"--metrics-listen", "192.0.2.1:9400", "h"},
        {"--metrics-listen", "::1:9400", "h"},
        {"--metrics-listen", "host.example:9400", "h"},
        {"--metrics-listen", "65536", "h"},
        {"--metrics-listen", "127.0.0.1:", "h"},
        {"--metrics-allow-remote=1", "h"},
    };
    for (const auto& Args : Refused) EXPECT_THROW(ParseTermOptions(Args), EUsageError) << Args[1];
    // The loop above already requires this to be refused; here only the wording matters. The
    // message has to name the option that would allow it.
    try {
        ParseTermOptions({"--metrics-listen", "0.0.0.0:9400", "h"});
    } catch (const EUsageError& Error) {
        EXPECT_NE(std::string(Error.what()).find("--metrics-allow-remote"), std::string::npos) << Error.what();
    }
}

// What the scrapers get besides the figures: the method, the path and a
// head that is no request; the host's name escaped inside its label.
TEST(MetricsResponse, AnswersOnlyGetOfMetrics)
{
    TMetricsSnapshot Snapshot;
    // The name holds the three characters that need escaping inside a label: a quote, a backslash
    // and a newline. An unescaped newline would split the sample into two lines and make the whole
    // reply unreadable for a scraper.
    Snapshot.Host = "a\"b\\c\nd";
    const std::string Ok = MetricsResponse("GET /metrics?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", Snapshot);
    // The search from position 0 backwards succeeds only if the reply starts with this text. The
    // query after the path is ignored, so the request still counts as one for the metrics.
    EXPECT_EQ(Ok.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4", 0), 0u) << Ok;
    EXPECT_NE(Ok.find("harrowmark_sent_total{host=\"a\\\"b\\\\c\\nd\"} 0\n"), std::string::npos) << Ok;
    EXPECT_EQ(Ok.find("harrowmark_last_round_trip_seconds"), std::string::npos) << "no echo yet";
    const std::string Head = MetricsResponse("HEAD /metrics HTTP/1.0\r\n\r\n", Snapshot);
    // The part after the first empty line is the body, and for a HEAD request it has to be empty.
    EXPECT_EQ(Head.substr(Head.find("\r\n\r\n") + 4), "");
    // The four replies follow the kind of error: a method that is not served gives 405, another
    // path 404, and a first line that is empty or does not name HTTP gives 400.
    EXPECT_EQ(MetricsResponse("POST /metrics HTTP/1.1\r\n\r\n", Snapshot).rfind("HTTP/1.1 405", 0), 0u);
    EXPECT_EQ(MetricsResponse("GET / HTTP/1.1\r\n\r\n", Snapshot).rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(MetricsResponse("\r\n\r\n", Snapshot).rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_EQ(MetricsResponse("GET /metrics SMTP\r\n\r\n", Snapshot).rfind("HTTP/1.1 400", 0), 0u);
}

// Standard output of a command (run through the shell).
std::string CommandOutput(const std::string& Command)
{
    // A command that cannot be started gives an empty text, and the exit status is not passed on.
    // A failed scrape therefore looks like one without samples, which lets the caller's polling
    // simply try again.
    std::string Out;
    if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
        char Buffer[4096];
        for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;) Out.append(Buffer, Got);
        ::pclose(Pipe);
    }
    return Out;
}

// Every line of an exposition parsed: HELP and TYPE comments, then samples
// of a family whose TYPE came first. Gives the samples by name and labels.
std::map<std::string, double> ParseExposition(const std::string& Text)
{
    static const std::regex Comment(R"(^# (HELP|TYPE) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.+)$)");
    static const std::regex Sample(
        R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="(\\.|[^"\\])*",?)*\})? ([-+0-9.eE]+|NaN|[+-]Inf)$)");
    std::map<std::string, double> Samples;
    std::map<std::string, std::string> Types;
    for (const std::string& Line : Lines(Text)) {
        std::smatch Match;
        if (std::regex_match(Line, Match, Comment)) {
            // HELP lines have to be well formed but are not recorded. TYPE lines are, because a
            // sample is accepted only if its family was declared before it.
            if (Match[1] == "TYPE") {
                EXPECT_TRUE(Match[3] == "counter" || Match[3] == "gauge") << Line;
                Types[Match[2]] = Match[3];
            }
            continue;
        }
        if (!std::regex_match(Line, Match, Sample)) {
            ADD_FAILURE() << "not a sample: " << Line;
            continue;
        }
        EXPECT_TRUE(Types.count(Match[1])) << "no TYPE before " << Line;
        // The key is the name with its labels exactly as written, so a test has to spell the
        // labels in the order the program prints them. The fifth group of the pattern is the
        // value, and stod also reads the forms for infinity and not a number.
        const std::string Key = Match[1].str() + Match[2].str();
        EXPECT_FALSE(Samples.count(Key)) << "twice: " << Line;
        Samples[Key] = std::stod(Match[5]);
    }
    return Samples;
}

// A host that answers and then falls silent: scraped with a real HTTP client
// inside the namespace, the counters follow, the loss alert turns to 1, and
// every line of every scrape parses.
TEST_F(TermInNamespace, MetricsAreServedForAScraper)
{
    if (std::system("command -v curl >/dev/null") != 0) GTEST_SKIP() << "no curl";
    // A window of 4 and a hold of 1 let the alert follow quickly once the host falls silent. Port
    // 0 lets the system choose a free port, so the test has to learn the address from the
    // program's own message.
    const TStartedTerm Started =
        StartTerm({"ip", "netns", "exec", Net->Name(), HARROWMARK_TERM_PROGRAM, "-i", "0.2", "-W", "2",
                   "--no-db", "--no-memo", "--alert-loss", "50", "--alert-hold", "1", "--window", "4",
                   "--metrics-listen", "0", "127.0.0.1"},
                  false);
    std::string Url;
    ASSERT_TRUE(WaitFor([&] {
        static const std::regex Named(R"(metrics at (http://127\.0\.0\.1:[0-9]+/metrics))");
        std::smatch Match;
        const std::string Err = ReadFile(Started.Dir / "err");
        // Url stays empty until the announcement has been written completely, up to the path, so a
        // half-written line is not taken for the address.
        if (std::regex_search(Err, Match, Named)) Url = Match[1];
        return !Url.empty();
    })) << ReadFile(Started.Dir / "err");
    const std::string Curl = "ip netns exec " + Net->Name() + " curl -sS --max-time 20 ";
    const auto Scrape = [&] { return ParseExposition(CommandOutput(Curl + "'" + Url + "'")); };
    // The closing brace is left off so that a check can either close the labels at once or add
    // another one first, such as the rule or the statistic.
    const std::string H = "{host=\"127.0.0.1\"";

    std::map<std::string, double> Got;
    // Got keeps the last scrape for the checks that follow, so they all describe the same moment.
    // Asking the map for a missing sample gives 0, so an early or failed scrape just means another
    // try.
    EXPECT_TRUE(WaitFor([&] { return (Got = Scrape())["harrowmark_received_total" + H + "}"] >= 3; }));
    // A request whose reply is still on its way is already counted as sent, so sent may be ahead
    // of received.
    EXPECT_GE(Got["harrowmark_sent_total" + H + "}"], Got["harrowmark_received_total" + H + "}"]);
    EXPECT_EQ(Got["harrowmark_lost_total" + H + "}"], 0);
    EXPECT_GE(Got["harrowmark_last_round_trip_seconds" + H + "}"], 0);
    EXPECT_LT(Got["harrowmark_last_round_trip_seconds" + H + "}"], 5);
    EXPECT_EQ(Got["harrowmark_window_loss_ratio" + H + "}"], 0);
    // Asked with count, because indexing would add a missing sample with the value 0 and hide that
    // it was not there.
    EXPECT_TRUE(Got.count("harrowmark_window_round_trip_seconds" + H + ",statistic=\"p95\"}"));
    EXPECT_EQ(Got["harrowmark_alert_raised" + H + ",rule=\"loss\"}"], 0);
    EXPECT_EQ(Got["harrowmark_alert_level" + H + ",rule=\"loss\"}"], 0);

    Net->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    EXPECT_TRUE(WaitFor([&] { return (Got = Scrape())["harrowmark_alert_raised" + H + ",rule=\"loss\"}"] == 1; }));
    EXPECT_EQ(Got["harrowmark_alert_level" + H + ",rule=\"loss\"}"], 2) << "the short form's level is critical";
    // At least three replies had arrived before the silence, so one loss among four outcomes makes
    // only 25 %. It takes a second one to reach the threshold of 50 %, hence at least 2 lost and a
    // ratio of at least 0.5.
    EXPECT_GE(Got["harrowmark_lost_total" + H + "}"], 2);
    EXPECT_GE(Got["harrowmark_window_loss_ratio" + H + "}"], 0.5);

    // The last 8 characters are the path of the metrics, slash included. Cutting them off leaves
    // the server's address, to which a path it does not serve is added. The body is thrown away
    // and curl prints just the status code.
    const std::string Status = CommandOutput(Curl + "-o /dev/null -w '%{http_code}' '" +
                                             Url.substr(0, Url.size() - 8) + "/other'");
    EXPECT_EQ(Status, "404");
    const TRun Run = StopTerm(Started, SIGINT);
    // The run ended in silence with an alert raised, but the earlier echoes are enough for status
    // 0.
    EXPECT_EQ(Run.Status, 0) << Run.Err;
}

}  // namespace
}  // namespace harrowmark::app

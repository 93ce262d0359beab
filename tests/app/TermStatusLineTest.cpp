// harrowmark-term's status line on a real terminal: the program runs in a
// tmux window of 80 columns, and the test reads the screen as the operator
// sees it (tmux capture-pane). As root, against 127.0.0.1.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace harrowmark::app {
namespace {

// A tmux server of the test's own with one window running a command.
class TTmux {
public:
    TTmux(const std::string& Command, int Columns)
        : FSocket("harrowmark-test-" + std::to_string(::getpid()))
    {
        Run("-f /dev/null new-session -d -s t -x " + std::to_string(Columns) + " -y 24 \"" + Command + "\"");
    }
    ~TTmux() { Run("kill-server"); }
    TTmux(const TTmux&) = delete;
    TTmux& operator=(const TTmux&) = delete;

    // The screen's rows, trailing blank rows left out.
    std::vector<std::string> Screen() const
    {
        std::vector<std::string> Rows;
        std::istringstream In(Output("capture-pane -p -t t"));
        for (std::string Row; std::getline(In, Row);) Rows.push_back(Row);
        while (!Rows.empty() && Rows.back().empty()) Rows.pop_back();
        return Rows;
    }
    void Resize(int Columns) const { Run("resize-window -t t -x " + std::to_string(Columns)); }
    void Keys(const std::string& Keys) const { Run("send-keys -t t " + Keys); }

    // Waits up to 20 s for Condition over the screen; Shown then holds the
    // screen that met it (the program may be drawing again a moment later).
    template <typename TCondition>
    bool WaitFor(TCondition Condition)
    {
        for (auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);;
             std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            Shown = Screen();
            if (Condition(Shown)) return true;
            if (std::chrono::steady_clock::now() > Deadline) return false;
        }
    }
    std::vector<std::string> Shown;

private:
    void Run(const std::string& Arguments) const
    {
        static_cast<void>(std::system(("tmux -L " + FSocket + " " + Arguments + " >/dev/null 2>&1").c_str()));
    }
    std::string Output(const std::string& Arguments) const
    {
        std::string Text;
        const std::unique_ptr<FILE, int (*)(FILE*)> Pipe(::popen(("tmux -L " + FSocket + " " + Arguments).c_str(), "r"),
                                                         ::pclose);
        if (!Pipe) return Text;
        char Buffer[4096];
        for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, Pipe.get())) > 0;) Text.append(Buffer, Got);
        return Text;
    }

    std::string FSocket;
};

std::string Joined(const std::vector<std::string>& Rows)
{
    std::string Text;
    for (const auto& Row : Rows) Text += Row + "\n";
    return Text;
}

// Every row is a memo line but the last, the status line, which fits Columns
// without wrapping: no row is left over from an earlier status line.
void ExpectMemoAndOneStatusLine(const std::vector<std::string>& Rows, std::size_t Columns)
{
    ASSERT_GE(Rows.size(), 2u) << Joined(Rows);
    const std::regex Memo(R"(127\.0\.0\.1 Echo 127\.0\.0\.1 127\.0\.0\.1  \d+  32)");
    for (std::size_t I = 0; I + 1 < Rows.size(); ++I) EXPECT_TRUE(std::regex_match(Rows[I], Memo)) << Joined(Rows);
    EXPECT_EQ(Rows.back().rfind("Harrowmark : 127.0.0.1 (Echo ", 0), 0u) << Joined(Rows);
    EXPECT_LE(Rows.back().size() + 3, Columns) << Joined(Rows);
}

// At least MemoLines memo lines, then the status line with the running statistics.
bool HasStatusLine(const std::vector<std::string>& Rows, std::size_t MemoLines)
{
    return Rows.size() > MemoLines && Rows.back().rfind("Harrowmark : ", 0) == 0 &&
           Rows.back().find("last ") != std::string::npos;
}

class TermStatusLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root";
        if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    }
};

TEST_F(TermStatusLine, FitsAnEightyColumnTerminalAndLeavesNothingBehind)
{
    TTmux Tmux(std::string("'") + HARROWMARK_TERM_PROGRAM + "' -i 0.2 --no-db 127.0.0.1; sleep 60", 80);
    ASSERT_TRUE(Tmux.WaitFor([](const std::vector<std::string>& Rows) { return HasStatusLine(Rows, 3); }))
        << Joined(Tmux.Shown);
    ExpectMemoAndOneStatusLine(Tmux.Shown, 80);
    Tmux.Keys("C-c");
    const auto Stopped = [](const std::vector<std::string>& Rows) {
        return std::any_of(Rows.begin(), Rows.end(), [](const std::string& Row) { return Row.rfind("Window : ", 0) == 0; });
    };
    ASSERT_TRUE(Tmux.WaitFor(Stopped)) << Joined(Tmux.Shown);
    const std::string Screen = Joined(Tmux.Shown);
    EXPECT_EQ(Screen.find("Harrowmark : "), std::string::npos) << "the status line is gone: " << Screen;
    EXPECT_NE(Screen.find("\nSent : "), std::string::npos) << Screen;
}

TEST_F(TermStatusLine, IsDrawnAgainForTheNewWidthWhenTheTerminalGrows)
{
    // One request, then none for 99 s: the redraw comes from the resize alone.
    TTmux Tmux(std::string("'") + HARROWMARK_TERM_PROGRAM + "' -i 99 --no-db 127.0.0.1; sleep 60", 50);
    ASSERT_TRUE(Tmux.WaitFor([](const std::vector<std::string>& Rows) { return HasStatusLine(Rows, 1); }))
        << Joined(Tmux.Shown);
    ExpectMemoAndOneStatusLine(Tmux.Shown, 50);
    EXPECT_GT(Tmux.Shown.back().size(), 40u) << "cut close to the width, not shorter";

    Tmux.Resize(120);
    ASSERT_TRUE(Tmux.WaitFor([](const std::vector<std::string>& Rows) { return !Rows.empty() && Rows.back().size() > 47; }))
        << Joined(Tmux.Shown);
    ExpectMemoAndOneStatusLine(Tmux.Shown, 120);
}

// On a terminal the path view redraws its table in place: after several
// rounds the screen holds one heading, one table header and the hop.
TEST_F(TermStatusLine, ThePathTableIsRedrawnInPlace)
{
    TTmux Tmux(std::string("'") + HARROWMARK_TERM_PROGRAM + "' --path -i 0.2 --no-db 127.0.0.1; sleep 60", 120);
    ASSERT_TRUE(Tmux.WaitFor([](const std::vector<std::string>& Rows) {
        return Rows.size() == 3 && Rows[0] == "Path to 127.0.0.1, round 4";
    })) << Joined(Tmux.Shown);
    EXPECT_EQ(Tmux.Shown[1].rfind("Hop  Address", 0), 0u) << Joined(Tmux.Shown);
    // The reverse name ("localhost") joins the address once it is found.
    EXPECT_EQ(Tmux.Shown[2].rfind("  1  ", 0), 0u) << Joined(Tmux.Shown);
    EXPECT_NE(Tmux.Shown[2].find("127.0.0.1"), std::string::npos) << Joined(Tmux.Shown);
    EXPECT_NE(Tmux.Shown[2].find("    4    0.0 "), std::string::npos) << Joined(Tmux.Shown);
    Tmux.Keys("C-c");
}

}  // namespace
}  // namespace harrowmark::app

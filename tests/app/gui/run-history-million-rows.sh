#!/bin/sh
# Runs the window's live graph with losses, and its history page over a log
# table of 1,000,000 rows, on a real X server (Xvfb), and leaves their
# screenshots under the artifacts folder. The million-row test is left out of
# the ordinary test run for its length (minutes under the sanitizers).
#
#   tests/app/gui/run-history-million-rows.sh [BUILD_FOLDER]   (default build/test)
set -eu
BUILD=${1:-build/test}
ARTIFACTS="$BUILD/tests/app/artifacts"

# The X platform plugin's D-Bus library keeps a buffer to the end, which the
# leak checker of a sanitized build would count against the tests.
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
    "$BUILD/tests/app/gui/gui_tests" --gtest_also_run_disabled_tests \
    --gtest_filter='WindowAdditions.LossesAndSlowRepliesAreMarksOnTheTopEdge:WindowAdditions.DISABLED_TheHistoryPageOverAMillionRows'
echo "screenshots: $ARTIFACTS/live-graph-losses.png $ARTIFACTS/history-view-1000000-rows.png"

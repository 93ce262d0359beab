#!/bin/sh
# Runs the window's log-table tests on a real X server (Xvfb) instead of the
# offscreen platform: the start-up prompt answered by a click, rows from the
# window's outcomes, Export clicked on its ribbon page (the file and the
# message box), and (as root) the real echo client on 127.0.0.1 logging into
# a table kept under the artifacts folder. Then checks that table with
# cairn-check and shows its rows with cairn-inspect, and shows the export.
#
#   tests/app/gui/run-log-table-under-xvfb.sh [BUILD_FOLDER]   (default build/test)
set -eu
BUILD=${1:-build/test}
ARTIFACTS="$BUILD/tests/app/artifacts"
TABLE="$ARTIFACTS/loopback-table/harrowmark"

# The X platform plugin's D-Bus library keeps a buffer to the end, which the
# leak checker of a sanitized build would count against the tests.
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
    "$BUILD/tests/app/gui/gui_tests" --gtest_filter='LogTableWindow*'
"$BUILD/tools/cairn-check/cairn-check" "$TABLE"
"$BUILD/tools/cairn-inspect/cairn-inspect" "$TABLE"
echo "export ($ARTIFACTS/log-table-export.csv):"
cat "$ARTIFACTS/log-table-export.csv"
echo "screenshots: $ARTIFACTS/log-table-prompt.png $ARTIFACTS/log-table-loopback.png"
echo "             $ARTIFACTS/log-table-export.png $ARTIFACTS/log-table-export-message.png"

// The window tests need one application object for the whole process.
#include "app/gui/ErrorReporter.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Offscreen also when the test list is read, which runs without the
    // tests' environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    harrowmark::app::THarrowmarkApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

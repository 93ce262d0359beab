// harrowmark-term: the monitor for machines without a display.
#include "app/term/TermProgram.h"

int main(int argc, char** argv)
{
    return harrowmark::app::RunTerminal(argc, argv);
}

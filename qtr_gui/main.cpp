/*
 * Passes the command line to qtr_gui_Main and returns its result as the exit code.
 */
#include "qtr_gui/app/app.h"

int main(int argc, char** argv) {
    return qtr_gui_Main(argc, argv);
}

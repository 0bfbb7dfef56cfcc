/*
 * Passes the arguments to tables_Main and returns its exit code to the system.
 */
#include "qtr_tables/entry.h"

int main(int argc, char* argv[]) {
    return tables_Main(argc, argv);
}

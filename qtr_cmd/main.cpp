#include "qtr_cmd/entry.h"

int main(int argc, char** argv) {
    return qtr::cmd_Main(argc, argv);
}

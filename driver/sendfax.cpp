// sendfax: the CUPS backend on the printer driver's side; it reads each job's fax record and fills the outbox.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "driver/Backend.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const char* uri = std::getenv("DEVICE_URI");
    std::string deviceURI = uri ? uri : (argc > 0 ? argv[0] : "");
    std::cin.tie(nullptr);
    return jobrecord::runBackend(args, deviceURI, std::cin, std::cout, std::cerr);
}

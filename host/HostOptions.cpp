// Reading the command-line options of pdehost's commands.
#include "host/HostOptions.h"

// Splits the word at *i into name and value; nothing comes back both at the end of args and for a
// missing value, but only the latter sets *error.
std::optional<HostOption> HostReadOption(const std::vector<std::string>& args, std::size_t* i,
                                         const std::function<bool(const std::string&)>& takesValue,
                                         std::string* error) {
    if (!i || *i >= args.size()) return std::nullopt;
    HostOption option{args[*i], std::nullopt};
    auto equals = option.name.find('=');
    if (option.name.rfind("--", 0) == 0 && equals != std::string::npos) {
        // Cut at the first '=': "--ppd=a=b" gives "--ppd" and "a=b".
        option.value = option.name.substr(equals + 1);
        option.name.resize(equals);
    }
    if (!option.value && takesValue && takesValue(option.name)) {
        if (*i + 1 >= args.size()) {
            if (error) *error = "option " + option.name + " needs a value";
            return std::nullopt;
        }
        // *i ends on the value, not past it, as it otherwise stays on the option.
        option.value = args[++*i];
    }
    return option;
}

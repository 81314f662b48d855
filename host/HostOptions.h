// The command-line options of pdehost's commands: one table per command drives parsing, usage errors and --help.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

/// One option of a command, as its table lists it.
template <class Options>
struct HostOptionRow {
    const char* name;   ///< "--ppd"
    const char* value;  ///< the placeholder of its value in --help ("FILE"); nullptr for a flag
    bool required;      ///< the command refuses to run without it
    const char* help;   ///< one line for --help
    /// Stores the value (empty for a flag) in the options.
    std::function<void(Options&, const std::string&)> apply;
};

template <class Options>
using HostOptionTable = std::vector<HostOptionRow<Options>>;

/// The options every command that opens a printer shares: --ppd, --settings and --bundle, for any options
/// struct with `ppdPath`, `settingsPath` and `bundlePath`. `ppdRequired` says whether --ppd must be given.
template <class Options>
HostOptionTable<Options> HostInputOptionRows(bool ppdRequired) {
    return {
        {"--ppd", "FILE", ppdRequired,
         ppdRequired ? "the printer's PPD" : "the printer's PPD (default: the sample fax printer)",
         [](Options& o, const std::string& v) { o.ppdPath = v; }},
        {"--settings", "FILE", false, "print settings (XML property list) the dialog opens on",
         [](Options& o, const std::string& v) { o.settingsPath = v; }},
        {"--bundle", "DIR", false, "the plug-in bundle (default: the first one found, see below)",
         [](Options& o, const std::string& v) { o.bundlePath = v; }},
    };
}

/// Parses `args` against `table`: "--name value", "--name=value" and flags; later options replace earlier ones.
/// A word that is not an option goes to `positional` (which returns false with a message to refuse it; none
/// refuses every such word). False with a message in `*error` for an unknown option, an option without its value,
/// a value given to a flag, a refused word, or a required option that is missing.
template <class Options>
bool HostParseOptions(const HostOptionTable<Options>& table, const std::vector<std::string>& args, Options* options,
                      const std::function<bool(const std::string&, std::string*)>& positional, std::string* error) {
    if (!options) return false;
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    std::vector<bool> seen(table.size(), false);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        auto equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        std::size_t row = 0;
        while (row < table.size() && name != table[row].name) ++row;
        if (row == table.size()) {
            if (name.size() > 1 && name[0] == '-') return fail("unknown option " + name);
            std::string message;
            if (!positional) return fail("unexpected argument " + name);
            if (!positional(name, &message)) return fail(message);
            continue;
        }
        if (table[row].value && !value) {
            if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
            value = args[++i];
        } else if (!table[row].value && value) {
            return fail("option " + name + " takes no value");
        }
        table[row].apply(*options, value.value_or(""));
        seen[row] = true;
    }
    for (std::size_t row = 0; row < table.size(); ++row)
        if (table[row].required && !seen[row])
            return fail(std::string("needs ") + table[row].name + " " + (table[row].value ? table[row].value : ""));
    return true;
}

/// The required options of `table` as a synopsis ("--ppd FILE "), for the usage line.
template <class Options>
std::string HostRequiredOptionsSynopsis(const HostOptionTable<Options>& table) {
    std::string out;
    for (const auto& row : table)
        if (row.required) out += std::string(row.name) + (row.value ? std::string(" ") + row.value : "") + " ";
    return out;
}

/// Writes one help line per option of `table`: name, placeholder and help, aligned.
template <class Options>
void HostWriteOptionHelp(const HostOptionTable<Options>& table, std::ostream& out) {
    auto form = [](const HostOptionRow<Options>& row) {
        return std::string(row.name) + (row.value ? std::string(" ") + row.value : "");
    };
    std::size_t width = 0;
    for (const auto& row : table) width = std::max(width, form(row).size());
    for (const auto& row : table)
        out << "  " << form(row) << std::string(width + 2 - form(row).size(), ' ') << row.help << "\n";
}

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
        {"--settings", "FILE", false, "print settings the dialog opens on (an XML or binary property list)",
         [](Options& o, const std::string& v) { o.settingsPath = v; }},
        {"--bundle", "DIR", false,
         "the plug-in bundle (default: the first one found, as the end of pdehost --help lists)",
         [](Options& o, const std::string& v) { o.bundlePath = v; }},
    };
}

/// The widest a help line may be, in columns.
inline constexpr std::size_t kHostHelpColumns = 80;

/// Writes `text` after `lead`, wrapped at word breaks within kHostHelpColumns, each further line indented by
/// `indent` blanks; "\n" in `text` starts a new line.
inline void HostWriteWrapped(std::ostream& out, const std::string& text, const std::string& lead = "",
                             std::size_t indent = 0) {
    std::size_t from = 0;
    std::string first = lead;
    while (true) {
        std::size_t nl = text.find('\n', from);
        std::string part = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        std::string line = first;
        bool empty = true;
        std::size_t at = 0;
        while (at < part.size()) {
            std::size_t end = part.find(' ', at);
            if (end == std::string::npos) end = part.size();
            std::string word = part.substr(at, end - at);
            at = end + 1;
            if (word.empty()) continue;
            if (!empty && line.size() + 1 + word.size() > kHostHelpColumns) {
                out << line << "\n";
                line = std::string(indent, ' ');
                empty = true;
            }
            line += (empty ? "" : " ") + word;
            empty = false;
        }
        out << line << "\n";
        if (nl == std::string::npos || nl + 1 == text.size()) return;
        from = nl + 1;
        first = std::string(indent, ' ');
    }
}

/// Writes "  FORM  HELP" with FORM padded to `width`, HELP wrapped at word breaks within kHostHelpColumns and its
/// further lines indented under its first; a single word too long for the line stays whole.
inline void HostWriteHelpLine(std::ostream& out, const std::string& form, std::size_t width, const std::string& help) {
    std::string lead = "  " + form + std::string(width + 2 > form.size() ? width + 2 - form.size() : 1, ' ');
    HostWriteWrapped(out, help, lead, lead.size());
}

/// Parses `args` against `table`: "--name value", "--name=value" and flags; later options replace earlier ones;
/// "--" ends the options, every word after it going to `positional`.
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
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (!optionsEnded && name == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            std::string message;
            if (!positional) return fail("unexpected argument " + name);
            if (!positional(name, &message)) return fail(message);
            continue;
        }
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
    for (const auto& row : table) HostWriteHelpLine(out, form(row), width, row.help);
}

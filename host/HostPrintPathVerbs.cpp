// The rest of the print path as script verbs: the paper, how the host answers PPD changes, another panel's PPD
// marks, writing the print settings, and the panel's state and the settings as they stand.
#include <map>

#include "host/HostScriptRunner.h"
#include "host/HostSubmit.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSString.h"
#include "platform/PMPageFormat.h"

// Lets a script change or show what the print path works with: the paper, the host's answer mode,
// PPD marks and the job's settings. The changing verbs check their input first, then store the
// change, then tell those who depend on it, and answer last, so a refused command writes no answer
// of its own verb. cmdState and cmdSettings only read, and put what they find into their answer.
void HostScriptRunner::cmdPaper(const Command& c) {
    auto words = c.words();
    // A single word names a page size of the PPD. Any other form is width, height and an optional
    // name: "612 792 Letter" gives 612, 792 and the name, "612 792" leaves the name unset. A
    // single empty word falls to the second form and fails there for want of two numbers.
    if (words.size() == 1 && !words[0].empty()) {
        if (!face_->choosePaper(*host_, words[0])) {
            out_.error("paper: the PPD has no page size " + words[0], c.line);
            return;
        }
    } else {
        std::optional<double> w = words.size() >= 2 ? parseNumber(words[0]) : std::nullopt;
        std::optional<double> h = words.size() >= 2 ? parseNumber(words[1]) : std::nullopt;
        bool ok = w && h && words.size() <= 3 && (words.size() == 2 || !words[2].empty());
        if (!accepted(c, ok)) return;
        // The paper is stored before the face and the notification's observers are told, so that
        // what they read from the host is already the new size.
        host_->setPaper(*w, *h, words.size() == 3 ? std::optional<std::string>(words[2]) : std::nullopt);
        face_->paperChanged();
        NSNotificationCenter::defaultCenter().postNotificationName(kPMPrintDestinationPaperDidChangeNotification,
                                                                   nullptr);
    }
    out_.line(answer("paper"));
}

void HostScriptRunner::cmdHost(const Command& c) {
    auto words = c.words();
    static const std::map<std::string, HostChoiceMode> modes = {
        {"accept", HostChoiceMode::Accept}, {"refuse", HostChoiceMode::Refuse}, {"ppd", HostChoiceMode::PPD}};
    // end() stands for both a wrong number of words and an unknown mode, so one check covers them.
    // The match is exact: "PPD" in capitals is not found.
    auto it = words.size() == 1 ? modes.find(words[0]) : modes.end();
    if (!accepted(c, it != modes.end())) return;
    host_->setChoiceMode(it->second);
    out_.line(answer("host"));
}

void HostScriptRunner::cmdMark(const Command& c) {
    auto words = c.words();
    if (!accepted(c, words.size() == 2 && !words[0].empty() && !words[1].empty())) return;
    bool marked = ppd_->mark(words[0], words[1]).known;
    // The panel is told even when the PPD does not know the option or choice; only "marked" in the
    // answer shows the difference.
    panel_->PPDOptionKeyValueDidChange(words[0], words[1]);
    HostJSON j = answer("mark");
    j["marked"] = marked;
    out_.line(j);
}

void HostScriptRunner::cmdSet(const Command& c) {
    auto [key, text] = c.wordAndText();
    if (!accepted(c, !key.empty() && !text.empty())) return;
    // With exceptions turned off, malformed JSON gives a discarded value, which is neither string
    // nor array and so ends in the error below. A plain word therefore needs its JSON quotes.
    auto value = nlohmann::json::parse(text, nullptr, false);
    std::optional<PMValue> stored;
    if (value.is_string()) {
        stored = value.get<std::string>();
    } else if (value.is_array()) {
        std::vector<std::string> list;
        // One element that is not a string spoils the whole array: ["a", 1] is refused, not cut
        // down to "a". An empty array passes and is stored as an empty list.
        bool strings = true;
        for (const auto& element : value) {
            if (!element.is_string())
                strings = false;
            else
                list.push_back(element.get<std::string>());
        }
        if (strings) stored = list;
    }
    if (!stored) {
        out_.error("set: the value must be a JSON string or an array of strings", c.line);
        return;
    }
    // The key is gathered with the values because it must pass the same text check.
    std::vector<std::string> texts{key};
    if (const auto* single = std::get_if<std::string>(&*stored)) texts.push_back(*single);
    if (const auto* list = std::get_if<std::vector<std::string>>(&*stored))
        texts.insert(texts.end(), list->begin(), list->end());
    if (std::string refused = HostSubmitRefusedSetting(key, *stored); !refused.empty()) {
        out_.error("set: " + refused, c.line);
        return;
    }
    for (const std::string& t : texts) {
        // NUL is looked for separately, as a JSON string can bring one in through an escape.
        if (!NSStringIsXMLCharacterData(t) || t.find('\0') != std::string::npos) {
            out_.error("set: " + key +
                           ": a settings file cannot carry this text (controls other than tab, "
                           "line feed and carriage return, U+FFFE, U+FFFF or invalid UTF-8)",
                       c.line);
            return;
        }
    }
    // The settings are first touched here, after every check has passed, so a refused command
    // leaves them as they were.
    OSStatus status = PMPrintSettingsSetValue(host_->jobSettings(), key, stored, false);
    if (status != noErr) {
        out_.error("set: " + key + " cannot be written (status " + std::to_string(status) + ")", c.line);
        return;
    }
    out_.line(answer("set"));
}

void HostScriptRunner::cmdState(const Command&) {
    HostJSON j = answer("state");
    state_.describe(panel_, viewLoaded_, j);
    out_.line(j);
}

void HostScriptRunner::cmdSettings(const Command&) {
    // The settings come in key order with unique keys: gathered in a map (each key placed at its end) and turned
    // into the answer's object whole, none is looked for among the keys before it.
    std::map<std::string, HostJSON> fields;
    for (const auto& [key, value] : host_->jobSettings()->values()) {
        // Text and lists are tried first; what remains must be a PMOtherValue, as std::get throws
        // for anything else. A new kind of value needs a branch here and in jsonOf in the record
        // display.
        if (auto s = std::get_if<std::string>(&value))
            fields.emplace_hint(fields.end(), key, *s);
        else if (auto list = std::get_if<std::vector<std::string>>(&value))
            fields.emplace_hint(fields.end(), key, *list);
        else
            fields.emplace_hint(fields.end(), key, HostJSON(std::get<PMOtherValue>(value).jsonValue()));
    }
    HostJSON j = answer("settings");
    j["settings"] = HostJSON(fields);
    out_.line(j);
}

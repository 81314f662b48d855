// The default notification centre: observers by name from any sender or one sender, removal of one name or of
// every name, and synchronous posting with an object and string user info.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/NSObject.h"

using NSUserInfo = std::map<std::string, std::string>;

class NSNotification : public NSObject {
public:
    NSNotification(std::string name, id object, NSUserInfo userInfo = {});
    std::string className() const override { return "NSNotification"; }
    const std::string& name() const { return name_; }
    const id& object() const { return object_; }
    const NSUserInfo& userInfo() const { return userInfo_; }

private:
    std::string name_;
    id object_;
    NSUserInfo userInfo_;
};

class NSNotificationCenter {
public:
    /// The process-wide centre.
    static NSNotificationCenter& defaultCenter();

    /// Adds an observation: `selector` is sent to `observer` for every notification named `name` whose object is
    /// `sender` (nullptr: any sender). An absent observer or an empty name adds nothing. The observer is held
    /// weakly; one that has gone away is skipped and dropped.
    void addObserver(const id& observer, const SEL& selector, const std::string& name,
                     const NSObject* sender = nullptr);

    /// Removes every observation of `observer`, whatever its name; an unknown observer does nothing.
    void removeObserver(const NSObject* observer);
    /// Removes the observations of `observer` for `name` (from `sender`, or from any sender when nullptr).
    void removeObserver(const NSObject* observer, const std::string& name, const NSObject* sender = nullptr);

    /// Posts synchronously: every observation registered when the post starts and still registered when its turn
    /// comes is delivered, in the order of registration. Exceptions of a handler pass on to the poster.
    void postNotificationName(const std::string& name, const id& object, const NSUserInfo& userInfo = {});

private:
    friend struct NSNotificationCenterTestPeer;  // tests/support/PlatformPeers.h: the observations an object holds
    struct Observation {
        std::uint64_t serial;
        const NSObject* observerKey;
        std::weak_ptr<NSObject> observer;
        SEL selector;
        std::string name;
        const NSObject* sender;
    };
    std::vector<Observation> observations_;
    std::uint64_t nextSerial_ = 1;
};

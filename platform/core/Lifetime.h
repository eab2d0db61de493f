#pragma once
#include <memory>
#include <utility>

namespace platform {

// Lets deferred work (animation completions, timers) outlive its owner: the
// owner keeps a Lifetime member, and a call wrapped by guard() does nothing
// once the owner is gone. For objects of one thread, whose callbacks run there.
class Lifetime {
public:
    Lifetime() = default;
    // A copy is a new owner with a life of its own.
    Lifetime(const Lifetime&) : Lifetime() { }
    Lifetime& operator=(const Lifetime&) { return *this; }

    template<typename F>
    auto guard(F call) const
    {
        return [watch = std::weak_ptr<const char>(m_token), call = std::move(call)](auto&&... args) mutable {
            if (!watch.expired())
                call(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const char> m_token = std::make_shared<const char>('\0');
};

} // namespace platform

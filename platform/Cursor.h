#pragma once
// The busy cursor shown during long operations (opening a survey, imports, transfers).

namespace platform {
// Shows the wait cursor while an instance lives.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_set = false;
};
} // namespace platform

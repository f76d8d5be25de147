#pragma once

// Owners of what libcups hands out, so that every path out of a function frees it. For the
// printing layer's sources and its tests only: it includes the CUPS headers.

#include <cups/cups.h>
#include <memory>

namespace zelkora::printing {

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
// An IPP request or response.
using IppHandle = std::unique_ptr<ipp_t, IppDeleter>;

// An array of CUPS destinations with its length, as cupsGetDests2 and cupsGetNamedDest give it.
class CupsDests {
public:
    CupsDests() = default;
    CupsDests(int count, cups_dest_t* dests)
        : m_count(dests ? count : 0)
        , m_dests(dests) {}
    ~CupsDests() { cupsFreeDests(m_count, m_dests); }
    CupsDests(const CupsDests&) = delete;
    CupsDests& operator=(const CupsDests&) = delete;

    int count() const { return m_count; }
    cups_dest_t* get() const { return m_dests; }
    explicit operator bool() const { return m_dests != nullptr; }
    const cups_dest_t& operator[](int index) const { return m_dests[index]; }

private:
    int m_count = 0;
    cups_dest_t* m_dests = nullptr;
};

// Job options built with cupsAddOption.
class CupsOptions {
public:
    CupsOptions() = default;
    ~CupsOptions() { cupsFreeOptions(m_count, m_options); }
    CupsOptions(const CupsOptions&) = delete;
    CupsOptions& operator=(const CupsOptions&) = delete;

    void add(const char* name, const char* value) {
        m_count = cupsAddOption(name, value, m_count, &m_options);
    }
    int count() const { return m_count; }
    cups_option_t* get() const { return m_options; }

private:
    int m_count = 0;
    cups_option_t* m_options = nullptr;
};

} // namespace zelkora::printing

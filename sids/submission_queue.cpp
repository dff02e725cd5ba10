/*
 * Keeps telemetry submissions in a text file that survives restarts. update takes a lock file,
 * parses the queue file line by line into Submission entries and hands them to the caller's
 * change. Only when change returns true does it trim old sent entries, shrink sent ones to a
 * fingerprint, and write everything to a temporary file that is synced and renamed over the old
 * one. Each line holds seven tab-separated fields; url, what and note are form-encoded so no tab
 * or line end can appear in them, while the body is written as it stands. Lines that do not parse
 * are dropped on read and are gone after the next write.
 */
#include "sids/submission_queue.h"

#include "sids/telemetry_form.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvessa {

namespace {

// The first line of every queue file; update refuses to read or overwrite a file whose first line
// differs.
constexpr std::string_view Header = "corvessa telemetry queue 1";
// Accepted frames are remembered so that decoding a recording again sends nothing twice; the
// oldest are forgotten past this many.
constexpr std::size_t MostSentKept = 20'000;

// The word each state is written as; parseLine maps the same three words back. Waiting falls out
// of the switch so that every path still returns a name.
std::string_view stateName(Submission::State state)
{
    switch (state) {
    case Submission::State::Sent:
        return "sent";
    case Submission::State::SetAside:
        return "aside";
    case Submission::State::Waiting:
        break;
    }
    return "waiting";
}

// Undoes formEncoded: the queue keeps every text field form-encoded, so no field holds a tab
// or a line end.
std::string formDecoded(std::string_view text)
{
    std::string out;
    // Only upper-case hex digits are read, matching what formEncoded writes. A '%' with fewer than
    // two characters after it is kept as a literal, and one followed by a non-hex pair ends
    // decoding, returning what was decoded so far. Example: "ON01TR+2017%3A" decodes to "ON01TR
    // 2017:".
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size()) {
            const auto hex = [](char h) {
                return h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            };
            const int high = hex(text[i + 1]);
            const int low = hex(text[i + 2]);
            if (high < 0 || low < 0)
                return out;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits on every tab and keeps empty fields: "a\t\tb" gives three parts with an empty middle one.
// The last part runs to the end because substr with an npos-sized count takes the rest.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos)
            return out;
        start = tab + 1;
    }
}

// Fills entry from one queue line and tells whether it is usable. It needs exactly seven fields, a
// known state word, and numeric attempts and time; stoi and stoll throw on anything else, which
// counts as a bad line. The body is taken verbatim, unlike the other text fields. A non-sent entry
// must keep its url since it is still to be posted, and every entry needs a body.
bool parseLine(std::string_view line, Submission &entry)
{
    const auto parts = fields(line);
    if (parts.size() != 7)
        return false;
    if (parts[0] == "waiting")
        entry.state = Submission::State::Waiting;
    else if (parts[0] == "sent")
        entry.state = Submission::State::Sent;
    else if (parts[0] == "aside")
        entry.state = Submission::State::SetAside;
    else
        return false;
    try {
        entry.attempts = std::stoi(std::string(parts[1]));
        entry.nextTryMs = std::stoll(std::string(parts[2]));
    } catch (...) {
        return false;
    }
    entry.url = formDecoded(parts[3]);
    entry.body = std::string(parts[4]);
    entry.what = formDecoded(parts[5]);
    entry.note = formDecoded(parts[6]);
    return (entry.state == Submission::State::Sent || !entry.url.empty()) && !entry.body.empty();
}

// Reads errno only when called, so it must run before anything else can change errno.
std::string errorText(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// Holds an exclusive lock on a file while it lives.
class FileLock
{
public:
    // Opens or creates the lock file owner-only and blocks in flock until no other holder has it.
    // On any failure the descriptor is -1, which locked() reports. Closing the descriptor in the
    // destructor releases the lock.
    explicit FileLock(const std::filesystem::path &path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Neither copyable nor movable, so exactly one object owns and closes the descriptor.
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    FileLock(FileLock &&) = delete;
    FileLock &operator=(FileLock &&) = delete;

    bool locked() const { return m_fd >= 0; }

private:
    int m_fd;
};

// write may accept only part of the text or be interrupted by a signal. The loop resends the rest
// and retries after EINTR, failing only on another error, with errno left set for the caller.
bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const auto written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::string Submission::fingerprint() const
{
    // A body that already starts with '#' is treated as a fingerprint, so fingerprinting a sent
    // entry again returns it unchanged; a body from telemetryForm starts with "noradID=" instead.
    if (body.starts_with('#'))
        return body;
    // FNV-1a: collisions among the frames of a station's lifetime are out of reach.
    std::uint64_t hash = 0xcbf29ce484222325U;
    const auto mix = [&hash](std::string_view text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3U;
        }
    };
    // The newline between address and body keeps url "a" with body "bc" apart from url "ab" with
    // body "c".
    mix(url);
    mix("\n");
    mix(body);
    std::string text = "#";
    // Sixteen lower-case hex digits, most significant first, so the fingerprint is always 17
    // characters long.
    for (int shift = 60; shift >= 0; shift -= 4)
        text += "0123456789abcdef"[(hash >> shift) & 0xF];
    return text;
}

SubmissionQueue::SubmissionQueue(std::filesystem::path folder) : m_folder(std::move(folder)) {}

bool SubmissionQueue::update(const std::function<bool(std::vector<Submission> &)> &change,
                             std::string &problem)
{
    std::error_code error;
    // The folder is made only when missing, and only a new folder has its permissions narrowed; a
    // failure to narrow them is not reported.
    if (!std::filesystem::is_directory(m_folder, error)) {
        std::filesystem::create_directories(m_folder, error);
        if (error) {
            problem = "cannot make the folder " + m_folder.string() + ": " + error.message();
            return false;
        }
        // The queue holds the station's position: for this user only.
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, error);
    }
    // Every read and write below happens while this lock is held, so two programs never interleave
    // a read and a rewrite. The lock is released at any return, when lock leaves scope.
    const FileLock lock(m_folder / "sids-queue.lock");
    if (!lock.locked()) {
        problem = errorText("cannot lock " + (m_folder / "sids-queue.lock").string());
        return false;
    }

    std::vector<Submission> entries;
    const auto path = file();
    // A missing file is read as an empty queue; the first write creates it.
    if (std::filesystem::exists(path, error)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            problem = errorText("cannot read " + path.string());
            return false;
        }
        std::string line;
        std::getline(in, line);
        // A file with some other first line is refused before change runs, so update never
        // overwrites it.
        if (line != Header) {
            problem = path.string() + " is not a telemetry queue; it is left alone";
            return false;
        }
        while (std::getline(in, line)) {
            Submission entry;
            if (parseLine(line, entry))
                entries.push_back(std::move(entry));
        }
    }

    // When change leaves the queue alone, nothing is written and the file keeps its exact bytes.
    if (!change(entries))
        return true;

    const auto sent = static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(),
                      [](const Submission &e) { return e.state == Submission::State::Sent; }));
    // Forgets the earliest sent entries in file order until MostSentKept remain, leaving waiting
    // and set-aside entries alone. With 20,003 sent entries, the first three sent ones are erased.
    if (sent > MostSentKept) {
        std::size_t forget = sent - MostSentKept;
        std::erase_if(entries, [&forget](const Submission &e) {
            if (forget == 0 || e.state != Submission::State::Sent)
                return false;
            --forget;
            return true;
        });
    }

    std::string text(Header);
    text += '\n';
    for (auto &e : entries) {
        // The fingerprint must be taken before url is cleared, since it hashes both. Afterwards
        // the entry holds only "#" and the hash, which parseLine still accepts because a sent
        // entry may have an empty url.
        if (e.state == Submission::State::Sent && !e.url.empty()) {
            e.body = e.fingerprint();
            e.url.clear();
        }
        text += stateName(e.state);
        text += '\t' + std::to_string(e.attempts) + '\t' + std::to_string(e.nextTryMs) + '\t';
        text += formEncoded(e.url) + '\t' + e.body + '\t' + formEncoded(e.what) + '\t' +
                formEncoded(e.note) + '\n';
    }
    // The new queue goes to a sibling file first, and rename replaces the old file in one step. A
    // reader or a crash therefore sees either the old or the new queue whole.
    const auto temporary = m_folder / "sids-queue.txt.new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem = errorText("cannot write " + temporary.string());
        return false;
    }
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    // close may change errno, so the write or fsync error is saved first and put back below. When
    // writing succeeded, the failure is the rename's, whose errno is still current.
    const int writeError = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        errno = written ? errno : writeError;
        problem = errorText("cannot write " + path.string());
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    if (const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace corvessa

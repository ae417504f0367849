// Bytes a browser, or anyone, sends to elxsim's port, cut into reads the way
// the poll loop hands them over: an HTTP request answered once it is all in,
// then the frames of an upgraded line. Whatever comes, no file outside the
// web folder is opened, every answer is a whole HTTP head, and no frame
// yields more bytes than came in.
//
// Input: one byte choosing the start (bit 0: frames at once, without a
// request; bit 1: the Host a request came to counts as ours), then chunks,
// each led by a byte giving its length.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "chunks.h"
#include "tools/elxsim/web.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
    if (!ok) std::abort();
}

// A web folder with a page, a subfolder, a pipe and a link out of it to a secret.
struct Folder {
    fs::path base;
    std::set<ino_t> inside;  // the files that may be served
    elx::Site site;

    Folder() {
        std::string name = (fs::temp_directory_path() / "qbxfuzzwebXXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        base = name;
        fs::create_directories(base / "web" / "sub");
        std::ofstream(base / "secret") << "secret";
        for (const char* f : {"web/index.html", "web/app.wasm", "web/sub/index.html"}) {
            std::ofstream(base / f) << f;
            inside.insert(Inode(base / f));
        }
        fs::create_symlink(base / "secret", base / "web" / "leak");
        fs::create_symlink("app.wasm", base / "web" / "alias.js");
        mkfifo((base / "web" / "pipe").c_str(), 0600);
        site.root = fs::canonical(base / "web").string();
        site.origins = {"http://127.0.0.1:5000", "http://localhost:5000"};
    }
    ~Folder() { fs::remove_all(base); }

    static ino_t Inode(const fs::path& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

void CheckReply(const elx::Reply& reply, size_t requestSize) {
    Check(reply.head.rfind("HTTP/1.1 ", 0) == 0 && reply.head.find("\r\n\r\n") != std::string::npos);
    Check(reply.used <= requestSize);
    Check(!reply.upgrade || reply.file < 0);
    if (reply.file < 0) return;
    struct stat st;
    Check(fstat(reply.file, &st) == 0 && TheFolder().inside.count(st.st_ino) == 1);
    close(reply.file);
}

// One connection: its request, then its frames once upgraded.
struct Line {
    bool framing;
    bool open = true;
    std::string request;
    elx::FrameReader frames;
    size_t fed = 0, delivered = 0;

    void Take(const uint8_t* p, size_t n) {
        if (framing) return Frames(p, n);
        request.append(reinterpret_cast<const char*>(p), n);
        const elx::Reply reply = elx::Answer(request, TheFolder().site);
        if (!reply.complete) return Check(request.size() <= 8192);
        CheckReply(reply, request.size());
        framing = open = reply.upgrade;
        if (reply.upgrade) Frames(reinterpret_cast<const uint8_t*>(request.data()) + reply.used, request.size() - reply.used);
    }

    void Frames(const uint8_t* p, size_t n) {
        elx::Bytes out, replies;
        const bool was = open;
        open = frames.Feed(p, n, out, replies);
        Check(was || (!open && out.empty() && replies.empty()));  // an ended line stays silent
        fed += n;
        delivered += out.size();
        Check(delivered <= fed);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TheFolder().site.hostIsOwn = data[0] & 2;
    Line line{.framing = bool(data[0] & 1)};
    for (size_t at = 1; at < size && (line.open || line.framing);) {
        const size_t n = std::min(ChunkLength(data[at]), size - at - 1);
        line.Take(data + at + 1, n);
        at += 1 + n;
    }
    return 0;
}

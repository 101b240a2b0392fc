// A script's text made ready for the editor engine away from the interface's
// thread.
//
// Reading a file of tens of MB, reshaping it and the engine's taking it in
// (its copy of the bytes, one style byte per byte, the index of the lines)
// touch hundreds of MB of fresh memory: seconds of work, during which the
// interface's thread would answer no window. TPreparedText does that work on
// a thread of its own, where the engine builds a document that no view shows
// yet (the engine's loader). The interface's thread is called back once the
// work is over; TMemoSource::TakePreparedText then shows the document at once
// in place of the source's text.
//
// The work is abandoned when the last handle goes (or at Cancel): the call
// back never comes, and the document is freed by whichever thread lets go of
// it last. The shaping function runs on the worker thread: it must touch
// nothing but its argument.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "text/TextEncoding.h"

class QObject;

class TPreparedText : public std::enable_shared_from_this<TPreparedText> {
public:
    // What the engine's buffers keep free after a text is put in, for the
    // typing that follows: without it the engine takes in a text with a few
    // bytes to spare, and one of the first keys typed copies the whole text
    // and its colours into buffers a little larger (hundreds of milliseconds
    // for tens of megabytes, on the interface's thread).
    static constexpr long kEngineRoom = 64 * 1024;

    // The file's bytes in, the text for the editor out (on the worker thread).
    using TShape = std::function<std::string(std::string bytes)>;
    // Called on the interface's thread once the text is ready or has failed.
    using TDone = std::function<void(TPreparedText& prepared)>;

    // Starts reading the file at `path` (at most kMaxLoadFileSize bytes, as
    // LoadFileBytes reads it); its encoding is recognized and its text turned
    // into UTF-8 first (TextEncoding.h); `shape`, when given, then
    // turns the text into the editor's. Must be called on the interface's
    // thread.
    static std::shared_ptr<TPreparedText> Start(const std::string& path, TShape shape, TDone done);
    ~TPreparedText();
    TPreparedText(const TPreparedText&) = delete;
    TPreparedText& operator=(const TPreparedText&) = delete;

    const std::string& Path() const { return path_; }
    // Once called back: empty when the text is ready, otherwise the reason it
    // is not (the file's error message, or too little memory).
    const std::string& Error() const;
    // Once ready: the encoding the file's bytes were in.
    TTextEncoding Encoding() const;
    // Gives the work up; no call back comes after this.
    void Cancel();

private:
    friend class TMemoSource;
    struct TJob;
    TPreparedText(std::string path, TDone done);
    // The engine's document, handed over with one reference that the caller
    // releases (SCI_RELEASEDOCUMENT); nullptr when there is none (not ready,
    // failed, or taken already). Its text ends with kEngineRoom spaces that
    // are not the file's: the caller deletes them before anything reads the
    // text, which leaves their place free in the engine's buffers.
    void* TakeDocument();
    // The file's bytes of a text kept as its bytes (teBytes), handed over once.
    std::string TakeBytes();

    std::string path_;
    TDone done_;
    std::shared_ptr<TJob> job_;
    QObject* receiver_ = nullptr;
    bool delivered_ = false;   // the call back has come (interface's thread only)
};

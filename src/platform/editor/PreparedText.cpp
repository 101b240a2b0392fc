#include "platform/editor/PreparedText.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <Qsci/qsciscintilla.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "platform/core/LargeMemory.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/System.h"

// The engine's loader, declared as the engine declares it (its ILoader.h,
// which the toolkit's package does not install): a document that one thread
// fills while no view shows it. The engine hands it out with one reference;
// ConvertToDocument gives the document that views can show, with that
// reference. Never in an anonymous namespace: there the compiler, seeing no
// class that implements it, may turn every call into a call of the pure
// function.
namespace Scintilla {
class ILoader {
public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;

protected:
    ~ILoader() = default;
};
}   // namespace Scintilla

namespace {
using Sci = QsciScintillaBase;
using EngineLoader = Scintilla::ILoader;
}   // namespace

// What the worker thread and the interface's thread share. The worker writes
// the result before it posts the call back; the interface's thread reads it
// in that call back (the posting orders the two).
struct TPreparedText::TJob {
    std::string path;
    TShape shape;
    EngineLoader* loader = nullptr;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};   // error and loader are final
    std::string error;
    TTextEncoding encoding = teUtf8;
    std::string original;   // the file's bytes, kept for a text kept as its bytes (teBytes)
    std::weak_ptr<TPreparedText> owner;
    std::mutex mutex;   // guards receiver
    QObject* receiver = nullptr;   // the call back's target; nullptr once given up

    ~TJob() {
        if (loader) loader->Release();
    }
    void Work();
    void Post();
};

void TPreparedText::TJob::Work() {
    try {
        std::string bytes = LoadFileBytes(path), text;
        if (!cancelled) {
            encoding = TextEncoding::Recognize(bytes, text);
            if (encoding == teBytes) original = std::move(bytes);
        }
        if (!cancelled && shape) text = shape(std::move(text));
        if (!cancelled) {
            // The room goes in with the text, in one piece: the engine sizes
            // its buffers for what it is given.
            Platform::ReserveLarge(text, text.size() + kEngineRoom);
            text.append(static_cast<size_t>(kEngineRoom), ' ');
            const int status = loader->AddData(text.data(), static_cast<std::ptrdiff_t>(text.size()));
            if (status != Sci::SC_STATUS_OK) error = "Not enough memory to open \"" + path + "\".";
        }
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to open \"" + path + "\".";
    } catch (const std::exception& e) {
        error = e.what();
    }
    Post();
}

void TPreparedText::TJob::Post() {
    finished = true;
    std::lock_guard<std::mutex> lock(mutex);
    if (!receiver || cancelled) return;
    std::weak_ptr<TPreparedText> weak = owner;
    QMetaObject::invokeMethod(
        receiver,
        [weak] {
            // The handle may have gone since the post; then nobody waits.
            std::shared_ptr<TPreparedText> self = weak.lock();
            if (!self || !self->job_ || self->job_->cancelled) return;
            // Ready from here on: the text is taken in on this thread once
            // the call back says so, never on the worker's word alone.
            self->delivered_ = true;
            TDone done = std::move(self->done_);
            self->done_ = nullptr;
            if (done) Platform::Guard([&] { done(*self); });
        },
        Qt::QueuedConnection);
}

TPreparedText::TPreparedText(std::string path, TDone done) : path_(std::move(path)), done_(std::move(done)) {}

std::shared_ptr<TPreparedText> TPreparedText::Start(const std::string& path, TShape shape, TDone done) {
    std::shared_ptr<TPreparedText> self(new TPreparedText(path, std::move(done)));
    auto job = std::make_shared<TJob>();
    job->path = path;
    job->shape = std::move(shape);
    job->owner = self;
    self->receiver_ = new QObject;
    job->receiver = self->receiver_;
    self->job_ = job;

    // Any engine can make a loader; a short-lived one when none exists yet.
    Sci* engine = Sci::pool();
    std::unique_ptr<Sci> own;
    if (!engine) {
        own = std::make_unique<Sci>();
        engine = own.get();
    }
    job->loader = reinterpret_cast<EngineLoader*>(
        engine->SendScintilla(Sci::SCI_CREATELOADER, 0UL, static_cast<long>(Sci::SC_DOCUMENTOPTION_DEFAULT)));
    if (!job->loader) {
        job->error = "Not enough memory to open \"" + path + "\".";
        job->Post();
        return self;
    }
    try {
        std::thread([job] { job->Work(); }).detach();
    } catch (...) {
        // No thread: the work is done here, holding the window, rather than not at all.
        job->Work();
    }
    return self;
}

TPreparedText::~TPreparedText() { Cancel(); }

void TPreparedText::Cancel() {
    if (!job_) return;
    job_->cancelled = true;
    {
        std::lock_guard<std::mutex> lock(job_->mutex);
        job_->receiver = nullptr;
    }
    // A call back already posted is dropped with its target.
    if (receiver_) {
        if (QCoreApplication::instance()) receiver_->deleteLater();
        else delete receiver_;
    }
    receiver_ = nullptr;
    done_ = nullptr;
}

const std::string& TPreparedText::Error() const {
    static const std::string none;
    return job_ && job_->finished ? job_->error : none;
}

TTextEncoding TPreparedText::Encoding() const { return job_ && job_->finished ? job_->encoding : teUtf8; }

std::string TPreparedText::TakeBytes() {
    return job_ && job_->finished ? std::exchange(job_->original, std::string()) : std::string();
}

void* TPreparedText::TakeDocument() {
    if (!delivered_ || !job_ || !job_->finished || job_->cancelled || !job_->error.empty() || !job_->loader)
        return nullptr;
    void* doc = job_->loader->ConvertToDocument();
    job_->loader = nullptr;
    return doc;
}

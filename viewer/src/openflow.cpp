/*
 * Opens one secure document for OpenSecureDocument through a short-lived Flow. Run rejects names
 * without the KVD extension, builds a DocumentReader, checks its seal and reads its header, then
 * takes either the watermark path or the document path. Both paths ask for a password only when
 * the header requires one, convert it to GBK and check it before reading. Each failure shows its
 * message and calls terminate(true), and a cancelled prompt or a closed watermark dialog calls
 * terminate(false). A displayed document calls neither, so the program keeps running with the
 * view.
 */
#include "openflow.h"

#include <algorithm>
#include <cctype>

#include "archive.h"
#include "kvd/document.h"
#include "kvd/error.h"
#include "kvd/text.h"
#include "officemht.h"

namespace kvd::viewer {
namespace {

// Takes the path by value because it upper-cases its own copy. Only ASCII bytes are upper-cased,
// and bytes from 0x80 up stay as they are, so multi-byte name bytes are never changed. The match
// is anywhere in the path, not only at its end, so "/d/a.kvd.bak" also passes.
bool HasKvdInName(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
  });
  return path.find(".KVD") != std::string::npos;
}

// The message for an error of the reading steps. Lengths that do not add up count as damage.
const std::string& MessageFor(const Error& error) {
  return error.code() == ErrorCode::kDamaged ? kMsgDamaged : kMsgReadFailed;
}

// Holds references to the caller's path, pad and ports. It is only ever a temporary inside
// OpenSecureDocument, so the references outlive it.
class Flow {
 public:
  Flow(const std::string& path, const KeyPad& pad, OpenFlowPorts& ports)
      : path_(path), pad_(pad), ports_(ports) {}

  OpenOutcome Run(bool watermarkMode) {
    if (!HasKvdInName(path_)) return Fail(kMsgBadName);
    // The reader is an optional so that it can be built inside the try block and still be used
    // after it. Errors from opening, the seal check and the header read all share one message
    // mapping.
    std::optional<DocumentReader> reader;
    try {
      reader.emplace(path_, pad_);
      reader->VerifySeal();
      reader->ReadHeader();
    } catch (const Error& error) {
      return Fail(MessageFor(error));
    }
    return watermarkMode ? ShowWatermark(*reader) : ShowDocument(*reader);
  }

 private:
  // Returns kFailed so that every caller can end with "return Fail(...)". The message box comes
  // before the program is asked to end.
  OpenOutcome Fail(const std::string& message) {
    ports_.messages.Show(message, desktop::kErrorCaption, desktop::MessageIcon::kError);
    ports_.terminate(true);
    return OpenOutcome::kFailed;
  }

  // Ends without a message, for outcomes that are no error.
  OpenOutcome Stop(OpenOutcome outcome) {
    ports_.terminate(false);
    return outcome;
  }

  // The typed password as the document's GBK bytes. Text that GBK cannot hold can match no
  // stored digest.
  std::optional<std::string> AskGbkPassword(bool& cancelled) {
    const auto typed = ports_.prompt.AskPassword();
    // Cancelled is set before the conversion. Text that cannot be converted returns nothing with
    // cancelled still false, and Authorize reports that as a wrong password. Empty typed text is a
    // valid password, not a cancel.
    cancelled = !typed;
    if (!typed) return std::nullopt;
    try {
      return Utf8ToGbk(*typed);
    } catch (const Error&) {
      return std::nullopt;
    }
  }

  // Nothing when no password is needed; otherwise a checked password, or the outcome to end with.
  template <typename Check>
  std::optional<OpenOutcome> Authorize(bool required, Check check,
                                       std::optional<std::string>& password) {
    // Returns nothing both when no password is needed and when the check passes. Only the filled
    // password tells the two cases apart, and it stays empty when none was asked for.
    if (!required) return std::nullopt;
    bool cancelled = false;
    password = AskGbkPassword(cancelled);
    if (cancelled) return Stop(OpenOutcome::kCancelled);
    // A password that could not be converted never reaches check.
    if (!password || !check(*password)) return Fail(kMsgWrongPassword);
    return std::nullopt;
  }

  OpenOutcome ShowWatermark(const DocumentReader& reader) {
    std::optional<std::string> password;
    if (auto end = Authorize(
            reader.WatermarkPasswordRequired(),
            [&](const std::string& p) { return reader.CheckWatermarkPassword(p); }, password)) {
      return *end;
    }
    std::string text;
    try {
      const std::string gbk = reader.ReadWatermark(password);
      // The text stops at the first NUL. With no NUL, find returns npos and substr keeps the whole
      // string.
      text = GbkToUtf8(std::string_view(gbk).substr(0, gbk.find('\0')));
    } catch (const Error& error) {
      // Bytes that are no GBK text cannot come from a sound document.
      return Fail(error.code() == ErrorCode::kEncoding ? kMsgDamaged : MessageFor(error));
    }
    ports_.watermark.ShowWatermark(text);
    // The view's call returns only after the dialog is closed, so the program is asked to end
    // after that.
    return Stop(OpenOutcome::kWatermarkShown);
  }

  OpenOutcome ShowDocument(const DocumentReader& reader) {
    std::optional<std::string> password;
    if (auto end = Authorize(
            reader.DocPasswordRequired(),
            [&](const std::string& p) { return reader.CheckDocPassword(p); }, password)) {
      return *end;
    }
    std::filesystem::path archivePath;
    try {
      // The filter is built on the archive and finished before the archive. archive.Finish yields
      // the path that goes to the view.
      PrivateArchive archive;
      OfficeLocationFilter filter(archive);
      reader.ExpandBody(password, filter);
      filter.Finish();
      archivePath = archive.Finish();
    } catch (const Error& error) {
      return Fail(MessageFor(error));
    }
    // From here the view owns the archive and removes it. No terminate is called, because the
    // program keeps running to show the page.
    ports_.view.Navigate(archivePath, reader.header().DocKind);
    return OpenOutcome::kDisplayed;
  }

  const std::string& path_;
  const KeyPad& pad_;
  OpenFlowPorts& ports_;
};

}  // namespace

OpenOutcome OpenSecureDocument(const std::string& path, bool watermarkMode, const KeyPad& pad,
                               OpenFlowPorts& ports) {
  // The temporary Flow lives until Run returns, which keeps its references valid.
  return Flow(path, pad, ports).Run(watermarkMode);
}

}  // namespace kvd::viewer

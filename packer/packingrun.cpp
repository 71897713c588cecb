#include "packingrun.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "convert/dockind.h"
#include "kvd/error.h"
#include "kvd/fileio.h"
#include "kvd/keypad.h"
#include "kvd/text.h"
#include "privatedir.h"
#include "targetname.h"

namespace kvd::packer {
namespace fs = std::filesystem;
namespace {

const std::string kConvertingStatus = "正在转换文档格式 ...";
const std::string kCompressingStatus = "正在压缩文档 ...";
const std::string kFormatMessage = "文档格式错误";
const std::string kCopyMessage = "创建文档副本失败";
const std::string kConversionMessage = "转换文档格式失败";

std::string FileMessage(const char* verb, const std::string& path, int error) {
  return std::string(verb) + "文件 \"" + path + "\", 错误代码: " + std::to_string(error);
}

// Paths are measured in the bytes the document's code page gives them; one that code page
// cannot represent is measured in its own bytes.
std::size_t PathBytes(const std::string& path) {
  try {
    return Utf8ToGbk(path).size();
  } catch (const Error&) {
    return path.size();
  }
}

std::optional<std::string> CheckPathLength(const std::string& path) {
  if (PathBytes(path) <= kMaxPathBytes) return std::nullopt;
  return "文件名过长，最多 259 字节: \"" + path + "\"";
}

// The text from the last '.' of the whole path, when it can name a file beside another one.
std::optional<std::string> SourceExtension(const std::string& source) {
  const std::size_t dot = source.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = source.substr(dot);
  // A '/' after the last dot would lead the copy's name out of the private folder.
  if (extension.find('/') != std::string::npos) return std::nullopt;
  return extension;
}

bool CopySource(const std::string& source, const fs::path& copy) {
  std::error_code error;
  return fs::copy_file(source, copy, fs::copy_options::overwrite_existing, error) && !error;
}

// Keeps the controls that could start another run off while one is under way, on every way out.
class RunningGuard {
 public:
  RunningGuard(PackingWindow& window, bool& running) : window_(window), running_(running) {
    running_ = true;
    window_.SetRunning(true);
  }
  ~RunningGuard() {
    running_ = false;
    window_.SetRunning(false);
  }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;

 private:
  PackingWindow& window_;
  bool& running_;
};

}  // namespace

bool PackingRun::Run(const SecurityOptions& options) {
  if (running_) return false;
  RunningGuard guard(window_, running_);
  window_.SetOkEnabled(false);
  if (window_.SourceText().empty()) {
    Refuse("请输入 MS Office 文档文件名");
    window_.FocusSource();
    window_.SetOkEnabled(true);
    return false;
  }
  if (window_.TargetText().empty()) {
    Refuse("请输入 KVD 安全文档文件名");
    window_.FocusTarget();
    window_.SetOkEnabled(true);
    return false;
  }
  return Pack(options);
}

bool PackingRun::Pack(const SecurityOptions& options) {
  if (auto problem = CheckSecurityOptions(options)) return Fail(*problem);
  KeyPad pad;
  try {
    pad = ReadKeyPadSetting();
  } catch (const Error& error) {
    return Fail(error.what());
  }

  const std::string source = window_.SourceText();
  const std::string target = CompleteTargetName(window_.TargetText());
  if (target != window_.TargetText()) window_.SetTargetText(target);
  for (const auto& path : {source, target}) {
    if (auto problem = CheckPathLength(path)) return Fail(*problem);
  }
  const std::int32_t docKind = DocKindFromPath(source);
  const DocumentOptions document = ToDocumentOptions(options, docKind);

  // The run's private folder stands in for the reserved temporary name; it holds the copy, the
  // web archive and the converter's files, and goes with all of them when the run ends.
  auto work = PrivateDirectory::Create(PrivateDirectory::TemporaryFolder(), "~TF");
  if (!work) return Fail(kCopyMessage);
  const auto extension = SourceExtension(source);
  if (!extension) return Fail(kFormatMessage);
  const fs::path copy = work->path() / ("document" + *extension);
  if (!CopySource(source, copy)) return Fail(kCopyMessage);

  window_.ShowStatus(kConvertingStatus);
  const fs::path webArchive = work->path() / (std::to_string(GetTickCount()) + ".mht");
  switch (docKind) {
    case kDocWord:
      converter_.ConvertWordToMht(copy, webArchive);
      break;
    case kDocPowerPoint:
      converter_.ConvertPowerPointToMht(copy, webArchive);
      break;
    case kDocExcel:
      converter_.ConvertExcelToMht(copy, webArchive);
      break;
    default:
      return Fail(kFormatMessage);
  }
  std::error_code ignored;
  fs::remove(copy, ignored);  // the folder's removal catches what this misses
  if (!fs::exists(webArchive)) return Fail(kConversionMessage);

  window_.ShowStatus(kCompressingStatus);
  try {
    WriteDocument(webArchive, target, document, pad, GetTickCount());
  } catch (const Error& error) {
    const int systemError = errno;
    switch (error.code()) {
      case ErrorCode::kWriteFailed:
        return Fail(FileMessage("无法写入", target, systemError));
      case ErrorCode::kUnreadable:
      case ErrorCode::kEmptyBody:
        return Fail(FileMessage("无法读取", target, systemError));
      default:
        throw;
    }
  }

  const std::string done = "KVD安全文档 \"" + target + "\" 制作完成";
  window_.ShowStatus(done);
  messages_.Show(done, "完成", desktop::MessageIcon::kInformation);
  window_.SetOkEnabled(true);
  window_.CloseWindow();
  return true;
}

bool PackingRun::Fail(const std::string& message) {
  window_.ShowStatus(message);
  messages_.Show(message, desktop::kErrorCaption, desktop::MessageIcon::kError);
  window_.SetOkEnabled(true);
  return false;
}

void PackingRun::Refuse(const std::string& message) {
  messages_.Show(message, desktop::kErrorCaption, desktop::MessageIcon::kError);
}

}  // namespace kvd::packer

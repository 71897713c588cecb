/*
 * Converts Office documents to web archives by running LibreOffice without a window inside a
 * private scratch folder beside the target, which holds separate profile, output and temporary
 * folders. Export runs the program, turns any failed outcome into a ConversionError carrying
 * LibreOffice's filtered message, and returns the exported file. Word and Excel documents are
 * exported as HTML, which ArchiveHtmlFolder packs together with the files beside it. PowerPoint
 * documents are exported as PDF and handed to WriteSlidesArchive.
 */
#include "convert/libreoffice.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "convert/mhtml.h"
#include "convert/process.h"
#include "convert/slides.h"
#include "privatedir.h"

namespace kvd::packer {
namespace fs = std::filesystem;
namespace {

// A longer filtered message is cut to this many bytes and ends with " ...".
constexpr std::size_t kMessageLimit = 1000;

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    throw ConversionError("无法读取 LibreOffice 导出的文件 \"" + path.string() + "\"");
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PrivateDirectory ScratchBeside(const fs::path& target) {
  // Made in the target's own folder under a name starting with '.'; an empty result from Create
  // becomes a ConversionError.
  auto scratch = PrivateDirectory::Create(target.parent_path(), ".convert-");
  if (!scratch) throw ConversionError("无法为 LibreOffice 建立工作目录");
  return std::move(*scratch);
}

// What LibreOffice said, without its progress lines and the noise of a missing Java.
std::string LibreOfficeMessage(const std::string& output) {
  std::istringstream lines(output);
  std::string message;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines, progress lines and lines mentioning javaldx are dropped; the rest are joined
    // with line feeds.
    if (line.empty() || line.starts_with("convert ") || line.starts_with("Overwriting: ") ||
        line.find("javaldx") != std::string::npos) {
      continue;
    }
    if (!message.empty()) message += '\n';
    message += line;
  }
  if (message.size() > kMessageLimit) message = message.substr(0, kMessageLimit) + " ...";
  return message;
}

[[noreturn]] void Fail(const std::string& what, const std::string& output) {
  const std::string said = LibreOfficeMessage(output);
  // LibreOffice's text is added on its own line only when something is left after filtering.
  throw ConversionError(said.empty() ? what : what + "\nLibreOffice: " + said);
}

void CheckOutcome(const ProcessOutcome& outcome, const LibreOfficeSettings& settings) {
  using Status = ProcessOutcome::Status;
  switch (outcome.status) {
    case Status::kFailedToStart:
      throw ConversionError("无法启动 LibreOffice (" + settings.program +
                            "): " + outcome.startError);
    case Status::kTimedOut:
      // Reports the limit in whole seconds, truncated: a limit of 90.5 seconds shows as 90.
      Fail("LibreOffice 转换文档超过 " +
               std::to_string(
                   std::chrono::duration_cast<std::chrono::seconds>(settings.timeLimit).count()) +
               " 秒仍未完成，转换已停止",
           outcome.output);
    case Status::kCrashed:
      Fail("LibreOffice 转换文档时意外退出", outcome.output);
    // Only a finished run with exit code 0 returns normally. Every other case throws, and Fail
    // does not return, so no case falls through.
    case Status::kFinished:
      if (outcome.exitCode != 0) {
        Fail("LibreOffice 转换文档失败 (退出代码 " + std::to_string(outcome.exitCode) + ")",
             outcome.output);
      }
  }
}

std::vector<fs::path> FilesBeside(const fs::path& page) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(page.parent_path())) {
    // Every other regular file in the page's folder becomes a part. Subfolders are skipped, and
    // sorting gives the parts a stable order.
    if (entry.is_regular_file() && entry.path() != page) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

fs::path LibreOfficeConverter::Export(const fs::path& source, const std::string& filter,
                                      const std::string& extension, const fs::path& folder) {
  const fs::path profile = folder / "profile";
  const fs::path output = folder / "output";
  const fs::path temporary = folder / "tmp";
  // The profile is prepared from the template before the run and kept only once a file has been
  // exported.
  const ProfileTemplate profiles(settings_.profileTemplate);
  profiles.Prepare(profile);
  std::error_code error;
  fs::create_directory(output, error);
  fs::create_directory(temporary, error);
  if (error) throw ConversionError("无法为 LibreOffice 建立工作目录");

  ProcessRequest request;
  request.program = settings_.program;
  request.arguments = {
      "-env:UserInstallation=" +
          QUrl::fromLocalFile(QString::fromStdString(profile.string())).toString().toStdString(),
      "--headless",
      "--invisible",
      "--nologo",
      "--norestore",
      "--nolockcheck",
      "--nodefault",
      "--convert-to",
      filter,
      "--outdir",
      output.string(),
      source.string(),
  };
  // LibreOffice's own scratch files may hold the document too: keep them in the private folder.
  request.environment = {{"TMPDIR", temporary.string()}};
  request.timeLimit = settings_.timeLimit;
  const ProcessOutcome outcome = RunProcess(request);
  CheckOutcome(outcome, settings_);

  // LibreOffice names the export after the source's stem: copy.doc with extension .html gives
  // output/copy.html.
  const fs::path exported = output / (source.stem().string() + extension);
  // A run that exits with 0 yet writes no file is still a failure, and is reported with
  // LibreOffice's output.
  if (!fs::is_regular_file(exported)) {
    Fail("LibreOffice 无法转换此文档：文档可能已加密、已损坏，或内容与扩展名不符", outcome.output);
  }
  profiles.Keep(profile);
  return exported;
}

void LibreOfficeConverter::ConvertThroughHtml(const fs::path& source, const std::string& filter,
                                              const fs::path& target) {
  // scratch stays alive until ArchiveHtmlFolder has read the exported page and the files beside
  // it.
  const PrivateDirectory scratch = ScratchBeside(target);
  ArchiveHtmlFolder(Export(source, filter, ".html", scratch.path()), target);
}

void LibreOfficeConverter::ConvertWordToMht(const fs::path& source, const fs::path& target) {
  ConvertThroughHtml(source, "html:HTML (StarWriter)", target);
}

void LibreOfficeConverter::ConvertExcelToMht(const fs::path& source, const fs::path& target) {
  ConvertThroughHtml(source, "html:HTML (StarCalc)", target);
}

void LibreOfficeConverter::ConvertPowerPointToMht(const fs::path& source, const fs::path& target) {
  const PrivateDirectory scratch = ScratchBeside(target);
  WriteSlidesArchive(Export(source, "pdf:impress_pdf_Export", ".pdf", scratch.path()), target);
}

void ArchiveHtmlFolder(const fs::path& page, const fs::path& target) {
  MhtmlWriter archive(target);
  // The page is added first with a fixed UTF-8 HTML type; each other file gets its type from
  // ContentTypeForFile.
  archive.AddPart(page.filename().string(), "text/html; charset=\"utf-8\"", ReadWholeFile(page));
  for (const auto& file : FilesBeside(page)) {
    archive.AddPart(file.filename().string(), ContentTypeForFile(file), ReadWholeFile(file));
  }
  archive.Finish();
}

}  // namespace kvd::packer

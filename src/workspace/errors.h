#pragma once
// The workspace service's error texts: a bare code, or a code, ": " and a detail. The UI translates
// by the code before the first ": ", so the codes below are a contract with it.

#include <string>
#include <string_view>

#include "lib/result.h"
#include "lib/system_error.h"

namespace ruvo::workspace {

namespace code {
inline constexpr std::string_view kLockPoisoned = "lockPoisoned";
inline constexpr std::string_view kAbsoluteRequired = "absoluteRequired";
inline constexpr std::string_view kParentRef = "parentRef";
inline constexpr std::string_view kNoWorkspace = "noWorkspace";
inline constexpr std::string_view kOutside = "outside";
inline constexpr std::string_view kResolveFailed = "resolveFailed";
inline constexpr std::string_view kDangling = "dangling";
inline constexpr std::string_view kSaveDirInvalid = "saveDirInvalid";
inline constexpr std::string_view kFileNameInvalid = "fileNameInvalid";
inline constexpr std::string_view kIsDirectory = "isDirectory";
inline constexpr std::string_view kNotFound = "notFound";
inline constexpr std::string_view kUnsupported = "unsupported";
inline constexpr std::string_view kTooLarge = "tooLarge";
inline constexpr std::string_view kReadFailed = "readFailed";
inline constexpr std::string_view kWriteFailed = "writeFailed";
inline constexpr std::string_view kNotAFolder = "notAFolder";
inline constexpr std::string_view kFolderReadFailed = "folderReadFailed";
inline constexpr std::string_view kAlreadyExists = "alreadyExists";
inline constexpr std::string_view kCreateFailed = "createFailed";
inline constexpr std::string_view kMoveFailed = "moveFailed";
inline constexpr std::string_view kCopyFailed = "copyFailed";
inline constexpr std::string_view kDeleteFailed = "deleteFailed";
inline constexpr std::string_view kInvalidTarget = "invalidTarget";
inline constexpr std::string_view kInvalidData = "invalidData";
}  // namespace code

inline Error fail(std::string_view code) { return make_error(std::string(code)); }
inline Error fail(std::string_view code, std::string_view detail) {
  return make_error(std::string(code) + ": " + std::string(detail));
}

// The code with the system's text of an errno value: "notFound: No such file ... (os error 2)".
inline Error fail_os(std::string_view code, int errnum) { return fail(code, system_error_text(errnum)); }

// The one way to report a poisoned state lock.
inline Error lock_poisoned() { return fail(code::kLockPoisoned); }

}  // namespace ruvo::workspace

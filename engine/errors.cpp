#include "errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "codepage.h"
#include "file_access.h"
#include "paths.h"

namespace engine {
namespace {

const char* Text(Fault kind) {
    switch (kind) {
        case Fault::FileNotFound: return "文件未找到";
        case Fault::FolderNotFound: return "文件夹不存在";
        case Fault::InvalidName: return "文件名无效";
        case Fault::AccessDenied: return "拒绝访问";
        case Fault::IsFolder: return "这是一个文件夹，不是文件";
        case Fault::DivisionByZero: return "除数为零";
        case Fault::OutOfRange: return "下标越界";
        case Fault::Overflow: return "溢出";
        case Fault::OutOfMemory: return "内存不足";
        case Fault::ReadError: return "读文件出错";
        case Fault::WriteError: return "写文件出错";
        case Fault::DiskFull: return "磁盘已满";
        case Fault::FileTooLarge: return "文件太大，不能超过 2147483647 字节";
        case Fault::NotUtf8: return "文件名含有无法识别的字符，不能记入模版文件";
        case Fault::BadRecord: return "文件已损坏或不完整";
    }
    return "未知错误";
}

}  // namespace

std::string Describe(Fault kind, const std::string& strPath) {
    std::string text = Text(kind);
    if (!strPath.empty()) {
        text += "：";
        text += ShowableUtf8(strPath);
    }
    return text;
}

Fault FaultFromErrno(int error, const std::string& strPath, bool bWriting) {
    switch (error) {
        case ENOENT: {
            if (strPath.empty()) return Fault::InvalidName;
            // ENOENT names no culprit; a missing folder is the likelier help.
            const std::string folder = FolderOf(strPath);
            struct stat st {};
            if (!folder.empty() && Files().Stat(folder.c_str(), &st) != 0) return Fault::FolderNotFound;
            return Fault::FileNotFound;
        }
        case ENOTDIR: return Fault::FolderNotFound;
        case ENAMETOOLONG:
        case ELOOP:
        case EILSEQ:
        case EINVAL: return Fault::InvalidName;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY: return Fault::AccessDenied;
        case EISDIR: return Fault::IsFolder;
        case ENOMEM: return Fault::OutOfMemory;
        case ENOSPC:
        case EDQUOT: return Fault::DiskFull;
        case EFBIG: return Fault::FileTooLarge;
        default: return bWriting ? Fault::WriteError : Fault::ReadError;
    }
}

}  // namespace engine

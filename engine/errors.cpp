/*
 * Turns a fault kind, and the path it concerns if there is one, into the Chinese sentence shown to
 * the user. Describe takes the fixed wording from Text and adds the path to it. Nothing is stored
 * between calls, so the wording depends on the arguments alone.
 */
#include <splitmerge/errors.h>

#include "text/utf8.h"

namespace engine {
namespace {

// Returns string literals, so the pointer stays valid for the whole run and the caller frees
// nothing.
const char* Text(Fault kind) {
    switch (kind) {
        case Fault::None: return "";
        case Fault::TooSmall: return "文件太小！";
        case Fault::FileNotFound: return "文件未找到";
        case Fault::FolderNotFound: return "文件夹不存在";
        case Fault::NotAFolder: return "路径中的某一部分是文件，不是文件夹";
        case Fault::InvalidName: return "文件名无效";
        case Fault::AccessDenied: return "拒绝访问";
        case Fault::ReadOnly: return "磁盘是只读的（可能有写保护），不能写入";
        case Fault::IsFolder: return "这是一个文件夹，不是文件";
        case Fault::NotARegularFile: return "这不是普通文件（可能是管道或设备）";
        case Fault::SameAsSource: return "写入这个文件会覆盖要分割的文件本身，分割已停止";
        case Fault::DivisionByZero: return "分割单位是 0，请输入 1 到 2147483645 之间的字节数";
        case Fault::OutOfRange: return "分割单位是负数，请输入 1 到 2147483645 之间的字节数";
        // Same wording as OutOfRange: for the user both are a negative unit.
        case Fault::NegativeOverflow: return "分割单位是负数，请输入 1 到 2147483645 之间的字节数";
        case Fault::Overflow: return "分割单位太大，请输入 1 到 2147483645 之间的字节数";
        case Fault::TooManyPieces: return "分割单位太小，需要超过 32767 个分割文件，请增大分割单位";
        case Fault::OutOfMemory: return "内存不足";
        case Fault::ReadError: return "读文件出错";
        case Fault::WriteError: return "写文件出错";
        case Fault::DiskFull: return "磁盘已满";
        case Fault::FileTooLarge: return "文件太大，不能超过 2147483647 字节";
        case Fault::NotUtf8: return "文件名含有无法识别的字符，不能记入模版文件";
        case Fault::NotInCodePage: return "文件名含有本机代码页里没有的字符，不能记入模版文件";
        case Fault::BadRecord: return "文件已损坏或不完整";
        case Fault::BadTemplate: return "模版文件记录的分割文件数目或编号无效";
        // CopyPieces also ends here when a piece's record no longer parses on reopening: Reopen
        // turns that BadRecord into Changed.
        case Fault::Changed: return "文件在合并过程中被改动";
        case Fault::InUse: return "文件正被另一个程序使用";
        case Fault::DeviceName: return "这是 Windows 保留的设备名（如 CON、NUL、COM1），不能用作文件名";
        case Fault::SourceChanged: return "文件在分割过程中被改动";
        case Fault::NameTooLong: return "文件名太长，超出了文件系统允许的长度";
        case Fault::NamesShareAFile: return "这个文件名指向本次已写入的另一个文件，分割已停止";
        case Fault::OutputIsInput: return "要写入的文件是模版文件或分割文件本身，组合已停止";
        case Fault::SetMismatch:
            return "分割文件的大小与模版文件的记录不符（可能不是同一次分割的文件，或已被改动），组合已停止";
        case Fault::CodePageUnclear: return "模版文件里的路径按不同的代码页读，指向不止一套存在的分割文件，不能确定是哪一套";
    }
    // Reached only by a value without a case above. With no default label, compilers can warn
    // about an enumerator left out.
    return "未知错误";
}

}  // namespace

std::string Describe(Fault kind, const std::string& strPath) {
    std::string text = Text(kind);
    if (!strPath.empty()) {
        text += "：";
        // The path may hold arbitrary bytes; converting it keeps the whole message valid UTF-8.
        // FileNotFound with a.txt gives 文件未找到：a.txt.
        text += ShowableUtf8(strPath);
    }
    return text;
}

}  // namespace engine

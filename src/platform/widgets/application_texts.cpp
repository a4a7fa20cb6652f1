#include "platform/widgets/application_texts.h"

#include <cxxabi.h>
#include <unistd.h>

#include <QFile>
#include <cstdlib>
#include <typeinfo>

std::string FailureBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + '.';
    return message;
}

QString TitleFromProgramPath(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    QString decoded = QFile::decodeName(QByteArray::fromStdString(name));
    if (decoded.isEmpty()) return decoded;
    // The first character (a surrogate pair counts as one) stays as it is.
    const qsizetype first = decoded[0].isHighSurrogate() && decoded.size() > 1 ? 2 : 1;
    return decoded.left(first) + decoded.mid(first).toLower();
}

std::string ProgramFilePath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return {};
    path.resize(size_t(n));
    return path;
}

std::string ExternalExceptionText() {
    // The kind of a failure that is not one of ours is the only thing that identifies it.
    std::string kind = "unknown";
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        kind = status == 0 && demangled ? demangled : type->name();
        std::free(demangled);
    }
    return "External exception " + kind;
}

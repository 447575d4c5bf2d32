#include "ui/shared/FailureCause.h"

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "conversion/model/Exceptions.h"
#include "ui/shared/SystemText.h"

namespace quorvanel {

namespace {

struct SystemReason {
    int error;
    const char* spanish;
};

// The reasons a file is refused or cannot be written, as the system's Spanish texts put them.
constexpr std::array systemReasons{
    SystemReason{ENOENT, "no existe el fichero o el directorio"},
    SystemReason{EACCES, "permiso denegado"},
    SystemReason{EPERM, "operación no permitida"},
    SystemReason{ENOSPC, "no queda espacio en el dispositivo"},
#ifdef EDQUOT  // not a Windows error
    SystemReason{EDQUOT, "se ha superado la cuota de disco"},
#endif
    SystemReason{EROFS, "sistema de ficheros de solo lectura"},
    SystemReason{EIO, "error de entrada/salida"},
    SystemReason{EISDIR, "es un directorio"},
    SystemReason{ENOTDIR, "no es un directorio"},
    SystemReason{ENAMETOOLONG, "nombre de fichero demasiado largo"},
    SystemReason{ELOOP, "demasiados niveles de enlaces simbólicos"},
    SystemReason{EMFILE, "demasiados ficheros abiertos"},
    SystemReason{ENFILE, "demasiados ficheros abiertos en el sistema"},
    SystemReason{ENOMEM, "no hay memoria suficiente"},
    SystemReason{EFBIG, "fichero demasiado grande"},
#ifdef _WIN32  // what the files code says of a file another program holds open
    SystemReason{EBUSY, "el fichero está abierto en otro programa"},
#else
    SystemReason{EBUSY, "dispositivo o recurso ocupado"},
#endif
    SystemReason{ENXIO, "no existe el dispositivo o la dirección"},
    SystemReason{ENODEV, "no existe el dispositivo"},
    SystemReason{EEXIST, "el fichero ya existe"},
};

// Our own reason for refusing a file that is neither a regular file nor a folder.
constexpr std::string_view notRegularFile = "not a regular file";

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The cause in Spanish: a system's reason, alone or after the name of the file it was for (the window
// writes one file, so the name says nothing more), is the system's Spanish text for it.
QString spanishCause(std::string_view cause)
{
    for (const SystemReason& reason : systemReasons) {
        const std::string english = systemReason(reason.error);
        if (cause == english || endsWith(cause, ": " + english))
            return QString::fromUtf8(reason.spanish);
    }
    if (cause == notRegularFile)
        return QStringLiteral("no es un fichero normal");
    return messageText(cause);
}

}  // namespace

QString failureCauseText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& failure) {
        if (failure.cause() && !failure.cause()->empty())
            return QStringLiteral("Motivo: ") + spanishCause(*failure.cause());
    } catch (...) {
        // Only the conversion's failures carry a cause.
    }
    return {};
}

}  // namespace quorvanel

#include "zarn/zipfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <zip.h>

#include "zarn/pathutil.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

ZipFile::ZipFile(const std::string& archivePath)
    : m_archivePath(archivePath)
{
}

ZipFile::~ZipFile()
{
    close();
}

bool ZipFile::open()
{
    if (m_handle != nullptr) {
        m_isOpen = true;
        return true;
    }
    int errorCode = 0;
    m_handle = zip_open(m_archivePath.c_str(), ZIP_CREATE | ZIP_CHECKCONS, &errorCode);
    if (m_handle == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        handleZipError(&error);
        zip_error_fini(&error);
        m_isOpen = false;
        return false;
    }
    m_isOpen = true;
    return true;
}

bool ZipFile::close()
{
    if (m_handle == nullptr) {
        return true;
    }
    if (zip_close(m_handle) != 0) {
        handleZipError();
        zip_discard(m_handle);
        m_handle = nullptr;
        return false;
    }
    m_handle = nullptr;
    return true;
}

bool ZipFile::addFile(const std::string& baseDirectory, const std::string& memberName)
{
    if (m_handle == nullptr || memberName.empty() || PathUtil::endsWithSeparator(memberName)
        || !isSafeMemberName(memberName)) {
        return false;
    }
    uint32_t attributes = 0;
    if (!PathUtil::exists(baseDirectory, &attributes) || (attributes & PathUtil::kAttributeDirectory) == 0) {
        return false;
    }
    const std::string path = PathUtil::join(baseDirectory, memberName);
    if (!PathUtil::exists(path, &attributes) || (attributes & PathUtil::kAttributeDirectory) != 0) {
        return false;
    }
    // -1: to the end of the file on every libzip version (0 changed meaning over time).
    zip_source_t* source = zip_source_file(m_handle, path.c_str(), 0, -1);
    if (source == nullptr) {
        handleZipError();
        return false;
    }
    if (zip_file_add(m_handle, memberName.c_str(), source, m_nameFlags | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        handleZipError();
        return false;
    }
    return true;
}

bool ZipFile::remove(const std::string& memberName)
{
    if (m_handle == nullptr) {
        return false;
    }
    const zip_int64_t index = zip_name_locate(m_handle, memberName.c_str(), m_nameFlags);
    if (index < 0) {
        return true;
    }
    if (zip_delete(m_handle, static_cast<zip_uint64_t>(index)) < 0) {
        handleZipError();
        return false;
    }
    return true;
}

bool ZipFile::extract(const std::string& memberName, const std::string& destinationDirectory)
{
    if (m_handle == nullptr || memberName.empty() || PathUtil::endsWithSeparator(memberName)) {
        return false;
    }
    if (!isSafeMemberName(memberName)) {
        ZARN_TRACE_WARNING("ruk::zarn::ZipFile::extract")
            << "Refusing archive member with an unsafe name:" << memberName;
        return false;
    }
    uint32_t attributes = 0;
    if (!PathUtil::exists(destinationDirectory, &attributes)
        || (attributes & PathUtil::kAttributeDirectory) == 0) {
        return false;
    }
    const zip_int64_t index = zip_name_locate(m_handle, memberName.c_str(), m_nameFlags);
    if (index < 0) {
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_handle, static_cast<zip_uint64_t>(index), m_nameFlags, &stat) != 0
        || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return false;
    }
    zip_file_t* member = zip_fopen_index(m_handle, static_cast<zip_uint64_t>(index), m_nameFlags);
    if (member == nullptr) {
        handleZipError();
        return false;
    }
    const std::pair<std::string, std::string> parts = PathUtil::split(memberName);
    const std::string targetDirectory = PathUtil::join(destinationDirectory, parts.first);
    const std::string target = PathUtil::join(targetDirectory, parts.second);
    // A link planted inside the destination must not carry the file, nor a directory made
    // on the way to it, out of the destination.
    if (!PathUtil::createPlainDirectoriesBelow(destinationDirectory, parts.first)) {
        zip_fclose(member);
        return false;
    }
    std::FILE* file = PathUtil::openForWritingNoFollow(target);
    if (file == nullptr) {
        zip_fclose(member);
        return false;
    }
    if (m_readBuffer.empty()) {
        m_readBuffer.resize(m_chunkSize);
    }
    bool ok = true;
    zip_uint64_t written = 0;
    while (ok && written < stat.size) {
        const zip_uint64_t wanted = std::min<zip_uint64_t>(m_chunkSize, stat.size - written);
        const zip_int64_t got = zip_fread(member, m_readBuffer.data(), wanted);
        if (got < 0) {
            handleZipError(zip_file_get_error(member));
            ok = false;
        } else if (got == 0) {
            // libzip gave nothing before the stated size: the member is cut short.
            ZARN_TRACE_ERROR("ruk::zarn::ZipFile::extract")
                << "Archive member ended before its stated size:" << memberName;
            ok = false;
        } else if (std::fwrite(m_readBuffer.data(), 1, static_cast<size_t>(got), file)
                   != static_cast<size_t>(got)) {
            ok = false;
        } else {
            written += static_cast<zip_uint64_t>(got);
        }
    }
    if (ok) {
        // libzip checks a member's CRC and length only when a read reaches its end: a
        // stored member with damaged bytes would otherwise be extracted as sound.
        const zip_int64_t beyond = zip_fread(member, m_readBuffer.data(), 1);
        if (beyond < 0) {
            handleZipError(zip_file_get_error(member));
            ok = false;
        } else if (beyond > 0) {
            ZARN_TRACE_ERROR("ruk::zarn::ZipFile::extract")
                << "Archive member is longer than its stated size:" << memberName;
            ok = false;
        }
    }
    if (std::fclose(file) != 0) {
        ok = false;
    }
    const int closeError = zip_fclose(member);
    if (closeError != 0 && ok) {
        zip_error_t error;
        zip_error_init_with_code(&error, closeError);
        handleZipError(&error);
        zip_error_fini(&error);
        ok = false;
    }
    if (!ok) {
        PathUtil::remove(target);
    }
    return ok;
}

std::vector<std::string> ZipFile::entries() const
{
    std::vector<std::string> names;
    if (m_handle == nullptr) {
        return names;
    }
    const zip_int64_t count = zip_get_num_entries(m_handle, m_nameFlags);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_handle, static_cast<zip_uint64_t>(i), m_nameFlags, &stat) != 0) {
            handleZipError();
            continue;
        }
        if ((stat.valid & ZIP_STAT_NAME) != 0 && stat.name != nullptr) {
            names.emplace_back(stat.name);
        }
    }
    return names;
}

void ZipFile::handleZipError(zip_error* error) const
{
    if (error == nullptr) {
        if (m_handle == nullptr) {
            return;
        }
        error = zip_get_error(m_handle);
    }
    ZARN_TRACE_ERROR("ruk::zarn::ZipFile::handleZipError") << zip_error_strerror(error);
}

bool ZipFile::isSafeMemberName(const std::string& memberName)
{
    if (memberName.empty() || PathUtil::isSeparator(memberName.front())
        || memberName.find('\\') != std::string::npos) {
        return false;
    }
    if (memberName.size() >= 2 && std::isalpha(static_cast<unsigned char>(memberName[0])) != 0
        && memberName[1] == ':') {
        return false;
    }
    std::string::size_type start = 0;
    while (start <= memberName.size()) {
        std::string::size_type end = memberName.find('/', start);
        if (end == std::string::npos) {
            end = memberName.size();
        }
        if (memberName.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace zarn
}  // namespace ruk

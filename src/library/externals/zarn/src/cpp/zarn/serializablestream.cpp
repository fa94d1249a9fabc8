// The stream-bound operations of SerializableBase: an object's message written into a
// file stream, and read back from one.
#include <memory>
#include <string>

#include "zarn/filestream.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

bool SerializableBase::save(FileStream& stream) const
{
    std::string bytes;
    {
        const std::unique_ptr<Msg> message = newMessage();
        if (!message || !message->SerializeToString(&bytes)) {
            return false;
        }
    }
    return stream.write(bytes) == static_cast<int64_t>(bytes.size());
}

bool SerializableBase::loadStream(FileStream& stream)
{
    return parse(stream.readAll());
}

}  // namespace zarn
}  // namespace ruk

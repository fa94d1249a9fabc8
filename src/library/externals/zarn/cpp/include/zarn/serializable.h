// SerializableBase and Serializable<T>: conversion of a library object to and from one
// message of the Zarn schema, and its transfer to and from a file stream. Objects are
// converted by one thread at a time (under their file's lock).
#pragma once

#include <memory>
#include <string>

#include <google/protobuf/message.h>

namespace ruk {
namespace zarn {

class FileStream;

class SerializableBase {
public:
    using Msg = google::protobuf::Message;

    virtual ~SerializableBase() = default;

    // Fills `message`, which must be of the object's message type.
    virtual bool toMessage(Msg& message) const = 0;
    // A new message of the object's type filled through toMessage; null when that fails.
    virtual std::unique_ptr<Msg> newMessage() const = 0;
    // Sets the object from `message`; false for a message of another type.
    virtual bool fromMessage(const Msg& message) = 0;
    // Reads the whole stream and parses it.
    virtual bool load(FileStream& stream) = 0;
    // Parses `bytes` into a fresh message of the object's type and hands it to
    // fromMessage; false (the object unchanged) when the bytes are no such message.
    virtual bool parse(const std::string& bytes) = 0;

    // Writes the object's message at the stream's current position; true when all of its
    // bytes were written. Defined with the file streams.
    bool save(FileStream& stream) const;

protected:
    // The body of load for every message type: readAll of the stream, then parse.
    // Defined with the file streams.
    bool loadStream(FileStream& stream);
};

// T: one message class of the Zarn schema. The concrete class gives the typed toMessage
// and fromMessage.
template <class T>
class Serializable : public SerializableBase {
public:
    using Message = T;

    virtual bool toMessage(T& message) const = 0;
    virtual bool fromMessage(const T& message) = 0;

    bool toMessage(Msg& message) const final {
        T* typed = dynamic_cast<T*>(&message);
        return typed != nullptr && toMessage(*typed);
    }

    bool fromMessage(const Msg& message) final {
        const T* typed = dynamic_cast<const T*>(&message);
        return typed != nullptr && fromMessage(*typed);
    }

    std::unique_ptr<Msg> newMessage() const override {
        std::unique_ptr<T> message = std::make_unique<T>();
        if (!toMessage(*message)) {
            return nullptr;
        }
        return message;
    }

    bool load(FileStream& stream) override { return loadStream(stream); }

    bool parse(const std::string& bytes) override {
        T message;
        if (!message.ParseFromString(bytes)) {
            return false;
        }
        return fromMessage(message);
    }
};

}  // namespace zarn
}  // namespace ruk

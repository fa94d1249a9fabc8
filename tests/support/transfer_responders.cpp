#include "support/transfer_responders.h"

#include <algorithm>

namespace kivtest {
namespace {

constexpr uint16_t kAckBusy = static_cast<uint16_t>(-12);
constexpr uint16_t kTunnel = 73;
constexpr uint16_t kTelegramIndex = 7000;
constexpr uint16_t kModuleFirst = 8000;
constexpr uint16_t kPageFirst = 2000;
constexpr uint16_t kPageLast = 2010;
constexpr size_t kBlock = 256;

Bytes concatenated(const std::map<uint16_t, Bytes>& blocks) {
    Bytes out;
    for (const auto& block : blocks) out.insert(out.end(), block.second.begin(), block.second.end());
    return out;
}

}  // namespace

void FrameScript::busyOnce(uint16_t id, uint16_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_.insert({id, index});
}

void FrameScript::refuse(uint16_t id, uint16_t index, int16_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    fixed_[{id, index}] = Action::ack(id, index, code);
}

void FrameScript::silence(uint16_t id, uint16_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    fixed_[{id, index}] = Action::silence();
}

void FrameScript::close(uint16_t id, uint16_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    fixed_[{id, index}] = Action::close();
}

std::optional<Action> FrameScript::answer(const LoggedFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_.erase({frame.id, frame.index}) != 0)
        return Action::ack(frame.id, frame.index, static_cast<int16_t>(kAckBusy));
    auto found = fixed_.find({frame.id, frame.index});
    if (found != fixed_.end()) return found->second;
    return std::nullopt;
}

Bytes ParameterStore::recordPayload(uint16_t recordId, uint16_t index) {
    Bytes payload(frames::requestPayloadSize(recordId));
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(recordId * 31 + index * 7 + i);
    return payload;
}

std::optional<Action> ParameterStore::answer(const LoggedFrame& frame) {
    if (std::optional<Action> scripted = script.answer(frame)) return scripted;
    if (!frame.payload.empty()) return Action::ack(frame.id, frame.index, 0);  // a record: taken
    const uint16_t recordId = static_cast<uint16_t>(frame.id - 1);
    if (frames::requestPayloadSize(recordId) == 0) return std::nullopt;
    return Action::record(recordId, frame.index, recordPayload(recordId, frame.index));
}

std::optional<Action> FirmwareSink::answer(const LoggedFrame& frame) {
    const bool firmwareBlock = frame.id == 1 || frame.id == 72 || (frame.id == kTunnel && frame.index >= kModuleFirst);
    const bool telegram = frame.id == kTunnel && frame.index == kTelegramIndex && frame.payload.size() > 12;
    if (!firmwareBlock && !telegram) return std::nullopt;
    if (telegram && frame.payload[12] == 3) {
        std::lock_guard<std::mutex> lock(mutex_);
        telegrams_.push_back(3);
        const int probe = probes_++;
        if (probeNeverAnswers || probe < silentProbes) return Action::silence();
        if (probe < silentProbes + busyProbes) return Action::ack(frame.id, frame.index, static_cast<int16_t>(kAckBusy));
        return Action::ack(frame.id, frame.index, probeAck);
    }
    if (std::optional<Action> scripted = script.answer(frame)) return scripted;
    std::lock_guard<std::mutex> lock(mutex_);
    if (telegram)
        telegrams_.push_back(frame.payload[12]);
    else if (frame.id == kTunnel)
        module_[static_cast<uint16_t>(frame.index - kModuleFirst)] = frame.payload;
    else
        device_[frame.index] = frame.payload;
    return Action::ack(frame.id, frame.index, 0);
}

Bytes FirmwareSink::deviceImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return concatenated(device_);
}

Bytes FirmwareSink::moduleImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return concatenated(module_);
}

std::vector<uint8_t> FirmwareSink::telegrams() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return telegrams_;
}

size_t FirmwareSink::deviceBlocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_.size();
}

void FieldbusSettingsModule::setBlock(const Bytes& block) {
    std::lock_guard<std::mutex> lock(mutex_);
    block_ = block;
}

std::optional<Action> FieldbusSettingsModule::answer(const LoggedFrame& frame) {
    const bool page = frame.index >= kPageFirst && frame.index <= kPageLast;
    if (!page || (frame.id != 74 && frame.id != kTunnel)) return std::nullopt;
    if (std::optional<Action> scripted = script.answer(frame)) return scripted;
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t from = size_t(frame.index - kPageFirst) * kBlock;
    if (frame.id == kTunnel) {
        written_[frame.index] = frame.payload;
        if (block_.size() < from + frame.payload.size()) block_.resize(from + frame.payload.size(), 0);
        std::copy(frame.payload.begin(), frame.payload.end(), block_.begin() + static_cast<long>(from));
        return Action::ack(frame.id, frame.index, 0);
    }
    Bytes payload(kBlock, 0);
    for (size_t i = 0; i < kBlock && from + i < block_.size(); ++i) payload[i] = block_[from + i];
    return Action::record(kTunnel, frame.index, payload);
}

Bytes FieldbusSettingsModule::written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return concatenated(written_);
}

}  // namespace kivtest

// Qualified function names of the track templates per sample type, for trace locations:
// one row per type, so that every instance's lines name their own function.
#pragma once

namespace ruk {
namespace zarn {

// Maps a sample type to string literals at compile time, so a track template can look up its own
// function names through its type parameter. The primary template is declared but not defined
// here: using a constant for a type without a row fails to compile instead of tracing a wrong
// name.
template <class T>
struct DataTrackNames;

// The # operator turns the argument into text and adjacent literals join, so RawData gives
// "ruk::zarn::DataTrack<class ruk::zarn::RawData>::write" for handleWrite. The forward declaration
// spares this header the sample headers.
#define ZARN_DATA_TRACK_NAMES(Type)                                                             \
    class Type;                                                                                 \
    template <>                                                                                 \
    struct DataTrackNames<Type> {                                                               \
        static constexpr const char* handleWrite = "ruk::zarn::DataTrack<class ruk::zarn::" #Type ">::write"; \
        static constexpr const char* write = "ruk::zarn::DataTrackPrivate<class ruk::zarn::" #Type ">::write"; \
        static constexpr const char* setupWriting =                                             \
            "ruk::zarn::DataTrackPrivate<class ruk::zarn::" #Type ">::setupWriting";            \
        static constexpr const char* setupReading =                                             \
            "ruk::zarn::DataTrackPrivate<class ruk::zarn::" #Type ">::setupReading";            \
        static constexpr const char* read = "ruk::zarn::TrackReader<class ruk::zarn::" #Type ">::read"; \
        static constexpr const char* fetchReadInfo =                                            \
            "ruk::zarn::TrackReader<class ruk::zarn::" #Type ">::fetchReadInfo";                \
    };

// Rows must stay inside ruk::zarn, where their forward declarations name the real sample classes.
// A repeated type would redefine its specialization.
ZARN_DATA_TRACK_NAMES(CounterData)
ZARN_DATA_TRACK_NAMES(HistoryData)
ZARN_DATA_TRACK_NAMES(RawDataTesmar)
ZARN_DATA_TRACK_NAMES(RawData)
ZARN_DATA_TRACK_NAMES(ObjectData)

#undef ZARN_DATA_TRACK_NAMES

}  // namespace zarn
}  // namespace ruk

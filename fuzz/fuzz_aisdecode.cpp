// Feeds arbitrary six-bit payloads to AisDecode::Decode with real vessel data
// and checks what must hold for any input: nothing is read out of bounds
// (the sanitizers watch), a message that is not understood changes nothing,
// one message touches at most one station, and keys are MMSIs of at least
// nine digits. Also reads fields at arbitrary places of the bit string.
//
// Input: byte 0 chooses own (bit 0) and the channel (bits 1-2: 'A', 'B',
// none, '?'); byte 1 and 2 a field start and width for the field readers;
// every further byte, & 63, is one six-bit value of the payload.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <QBitArray>
#include <QList>

#include "AisDecode.h"
#include "FuzzCheck.h"
#include "VesselData.h"

namespace {

bool IsMmsiKey(const QString& key)
{
    if (key.size() < 9 || key.size() > 10)
        return false;
    for (QChar c : key)
        if (!c.isDigit())
            return false;
    return true;
}

bool OwnUntouched(const VesselData::Vessel& own)
{
    return own.mmsi.isEmpty() && own.name.isEmpty() && own.callSign.isEmpty() && own.type == 0
           && own.channel == 0 && own.sog == 0 && own.cog == 0 && !own.position;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char channels[] = {'A', 'B', 0, '?'};
    const bool own = size > 0 && (data[0] & 1);
    const char channel = size > 0 ? channels[(data[0] >> 1) & 3] : 'A';
    const int start = size > 1 ? int(data[1]) * 2 - 16 : 0;  // a little before the string, too
    const int width = size > 2 ? int(data[2] % 40) - 2 : 6;

    QList<int> values;
    for (size_t i = 3; i < size; ++i)
        values.append(data[i] & 63);

    AisDecode decoder;
    VesselData vessels;
    const bool decoded = decoder.Decode(values, &vessels, channel, own);
    if (!decoded) {
        CHECK(vessels.GetOtherVesselCount() == 0);
        CHECK(OwnUntouched(vessels.GetOwnVessel()));
    } else {
        CHECK(vessels.GetOtherVesselCount() <= 1);
        if (vessels.GetOtherVesselCount() == 1) {
            const VesselData::Vessel v = vessels.GetOtherVessel(0);
            CHECK(IsMmsiKey(v.mmsi));
            CHECK(v.name.size() <= 20 && v.callSign.size() <= 7);
            CHECK(!v.name.contains('@') && !v.callSign.contains('@'));
            if (v.position) {
                CHECK(v.position->Latitude() >= -90 && v.position->Latitude() <= 90);
                CHECK(v.position->Longitude() >= -180 && v.position->Longitude() <= 180);
            }
        }
        const VesselData::Vessel o = vessels.GetOwnVessel();
        CHECK(o.mmsi.isEmpty() || IsMmsiKey(o.mmsi));
        CHECK(!o.position);  // never from a message
        // The same message again updates the same record in place.
        CHECK(decoder.Decode(values, &vessels, channel, own));
        CHECK(vessels.GetOtherVesselCount() <= 1);
    }

    std::unique_ptr<QBitArray> bits(decoder.ConvertToBitArray(values));
    CHECK(bits->size() == values.size() * 6);
    unsigned value = 0;
    const bool read = decoder.GetIntField(bits.get(), start, width, value);
    CHECK(read == (width > 0 && width <= 32 && start >= 0 && start + width <= bits->size()));
    CHECK(read || value == 0);
    if (read && width < 32)
        CHECK(value < (1u << width));
    QString text;
    const bool gotText = decoder.GetStringField(bits.get(), start, width, text);
    CHECK(gotText == (width > 0 && start >= 0 && qint64(start) + qint64(width) * 6 <= bits->size()));
    CHECK(text.size() <= qMax(width, 0) && !text.contains('@'));
    decoder.GetLongitude(int(value));
    decoder.GetLatitude(int(value));
    return 0;
}

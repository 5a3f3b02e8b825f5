/*
 * Converts between vectors and JSON array texts. The field codecs work with a document and a
 * context, so both directions go through an object with a single data field, added before parsing
 * and cut off after writing.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/assets/AssetReader.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin::GameUtils {

// JSON texts whose top level is an array, read and written through a one-field wrapper object.
class JsonUtilityArray {
public:
    template <class T>
    static std::vector<T> FromJson(const std::string& str) {
        // The text is pasted in unchanged, so it must be a complete JSON value: [1,2] becomes
        // {"data":[1,2]}.
        platform::Json doc = platform::AssetReader::Parse("JSON text", "{\"data\":" + str + "}");
        Reader reader;
        std::vector<T> data;
        platform::ReadContext::Scope s(reader, "data");
        platform::FieldCodec<std::vector<T>>::Read(data, doc["data"], reader);
        return data;
    }

    template <class T>
    static std::string ToJson(const std::vector<T>& data) {
        Writer writer;
        platform::Json wrapper = {{"data", platform::FieldCodec<std::vector<T>>::Write(data, writer)}};
        std::string text = wrapper.dump();
        // The prefix is 8 characters and the brace 1, hence the 9. {"data":[1,2]} has 14, so 5 are
        // kept: [1,2]. This relies on dump() being called without indentation.
        return text.substr(8, text.size() - 9);  // drop {"data": and the closing brace
    }

private:
    struct Reader : platform::ReadContext {
        Reader() : ReadContext("JSON text") {}
        void ResolveLater(platform::RefBase&, const platform::Json&, const platform::TypeInfo&) override {
            Fail("references cannot be read from a JSON text");
        }
    };
    // Object references are written as null, since a bare text has no scene to resolve them in.
    struct Writer : platform::WriteContext {
        platform::Json RefToJson(const platform::Object*) override { return nullptr; }
    };
};

}  // namespace Hollin::GameUtils

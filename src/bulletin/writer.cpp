#include "bulletin/writer.hpp"

#include "bulletin/fields.hpp"

namespace zelto {

void BulletinWriter::Number(std::int32_t value, std::size_t width) {
  char buffer[16];
  Put(NumberField(value, width, buffer));
}

void BulletinWriter::Name(const NameField& name) {
  char buffer[kFittedWidth];
  Put(ShownName(name, buffer));
}

}  // namespace zelto

// The choice of store by the --db argument.
#include "board/store.h"

#include "board/store_sql.h"

namespace ringhunt::board {

std::unique_ptr<Store> openStore(const std::string& where) {
  if (where.starts_with("postgresql://") || where.starts_with("postgres://")) {
    return openPostgresStore(where);
  }
  return openSqliteStore(where);
}

}  // namespace ringhunt::board

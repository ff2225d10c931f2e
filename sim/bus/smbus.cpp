// SPDX-License-Identifier: MIT
#include "smbus.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstring>

#include "operation_log.h"
#include "wire.h"

namespace ar0330::sim {
namespace {

// Passing this check only gets a request past EINVAL in SmbusTransfer; it does not mean the
// transfer is carried out. I2C_SMBUS_I2C_BLOCK_BROKEN is accepted here although Emulate has no
// case for it, so it has to be rewritten before that call.
bool KnownSize(std::uint32_t size) {
    switch (size) {
        case I2C_SMBUS_QUICK:
        case I2C_SMBUS_BYTE:
        case I2C_SMBUS_BYTE_DATA:
        case I2C_SMBUS_WORD_DATA:
        case I2C_SMBUS_PROC_CALL:
        case I2C_SMBUS_BLOCK_DATA:
        case I2C_SMBUS_I2C_BLOCK_BROKEN:
        case I2C_SMBUS_BLOCK_PROC_CALL:
        case I2C_SMBUS_I2C_BLOCK_DATA:
            return true;
        default:
            return false;
    }
}

// How much of the caller's data i2c-dev copies in and out.
std::size_t DataSize(std::uint32_t size) {
    // The default covers the block kinds, whose count byte and data share one array, so the
    // caller's whole array is copied however small its count is.
    switch (size) {
        case I2C_SMBUS_BYTE:
        case I2C_SMBUS_BYTE_DATA:
            return sizeof(std::uint8_t);
        case I2C_SMBUS_WORD_DATA:
        case I2C_SMBUS_PROC_CALL:
            return sizeof(std::uint16_t);
        default:
            return sizeof(i2c_smbus_data::block);
    }
}

// The emulation proper: the messages of one SMBus transaction, sent, and the
// data read taken from them. `readWrite` and `size` as i2c-dev passes them.
int Emulate(Platform &p, unsigned long address, std::uint8_t readWrite, std::uint8_t command,
            std::uint32_t size, i2c_smbus_data *data, Operation &op) {
    // The longest write is a block of 32: command, count byte and 32 data bytes, 34 in all, which
    // fits.
    std::uint8_t buffer0[I2C_SMBUS_BLOCK_MAX + 3] = {};
    std::uint8_t buffer1[I2C_SMBUS_BLOCK_MAX + 2] = {};
    const auto addr = static_cast<std::uint16_t>(address);
    // The common shape, which the cases below adjust: one command byte written, then a read whose
    // length each case sets.
    i2c_msg msg[2] = {{addr, 0, 1, buffer0}, {addr, I2C_M_RD, 0, buffer1}};
    std::size_t count = readWrite == I2C_SMBUS_READ ? 2 : 1;
    buffer0[0] = command;
    switch (size) {
        case I2C_SMBUS_QUICK:
            // The read/write bit is the data.
            msg[0].len = 0;
            msg[0].flags = readWrite == I2C_SMBUS_READ ? I2C_M_RD : 0;
            count = 1;
            break;
        case I2C_SMBUS_BYTE:
            if (readWrite == I2C_SMBUS_READ) {
                // A received byte has no command phase: the only message becomes a read into
                // buffer0, over the command, which is why the result is later taken from buffer0
                // and not buffer1.
                msg[0].flags = I2C_M_RD;
                count = 1;
            }
            break;
        case I2C_SMBUS_BYTE_DATA:
            if (readWrite == I2C_SMBUS_READ) {
                msg[1].len = 1;
            } else {
                msg[0].len = 2;
                buffer0[1] = data->byte;
            }
            break;
        case I2C_SMBUS_WORD_DATA:
            if (readWrite == I2C_SMBUS_READ) {
                msg[1].len = 2;
            } else {
                msg[0].len = 3;
                // Low byte first: the word 0x1234 goes out as 0x34, 0x12.
                buffer0[1] = static_cast<std::uint8_t>(data->word & 0xFF);
                buffer0[2] = static_cast<std::uint8_t>(data->word >> 8);
            }
            break;
        case I2C_SMBUS_PROC_CALL:
            count = 2;
            // A process call both sends and receives whatever direction the caller gave; forcing a
            // read here makes the answer get unpacked below.
            readWrite = I2C_SMBUS_READ;
            msg[0].len = 3;
            msg[1].len = 2;
            buffer0[1] = static_cast<std::uint8_t>(data->word & 0xFF);
            buffer0[2] = static_cast<std::uint8_t>(data->word >> 8);
            break;
        case I2C_SMBUS_BLOCK_DATA:
            if (readWrite == I2C_SMBUS_READ) {
                msg[1].flags |= I2C_M_RECV_LEN;
                msg[1].len = 1;
            } else {
                // The count byte goes on the wire too: a count of 3 gives length 5, the command
                // plus four bytes copied from the block. A count of 32 gives 34, the limit; 33 is
                // refused before the copy could overrun buffer0.
                msg[0].len = static_cast<std::uint16_t>(data->block[0] + 2);
                if (msg[0].len > I2C_SMBUS_BLOCK_MAX + 2) {
                    return -EINVAL;
                }
                std::memcpy(buffer0 + 1, data->block, msg[0].len - 1u);
            }
            break;
        case I2C_SMBUS_BLOCK_PROC_CALL:
            count = 2;
            readWrite = I2C_SMBUS_READ;
            if (data->block[0] > I2C_SMBUS_BLOCK_MAX) {
                return -EINVAL;
            }
            msg[0].len = static_cast<std::uint16_t>(data->block[0] + 2);
            std::memcpy(buffer0 + 1, data->block, msg[0].len - 1u);
            msg[1].flags |= I2C_M_RECV_LEN;
            msg[1].len = 1;
            break;
        case I2C_SMBUS_I2C_BLOCK_DATA:
            // Checked for both directions, since for a read the count is the number of bytes to
            // ask for and must fit buffer1.
            if (data->block[0] > I2C_SMBUS_BLOCK_MAX) {
                return -EINVAL;
            }
            if (readWrite == I2C_SMBUS_READ) {
                msg[1].len = data->block[0];
            } else {
                // Unlike a block write, the count byte stays off the wire: a count of 3 gives
                // length 4, the command and the three data bytes.
                msg[0].len = static_cast<std::uint16_t>(data->block[0] + 1);
                std::memcpy(buffer0 + 1, data->block + 1, data->block[0]);
            }
            break;
        default:
            return -EOPNOTSUPP;
    }
    SendMessages(p, msg, count, op);
    if (op.result < 0) {
        return -op.error;
    }
    if (readWrite == I2C_SMBUS_READ) {
        switch (size) {
            case I2C_SMBUS_BYTE:
                data->byte = buffer0[0];
                break;
            case I2C_SMBUS_BYTE_DATA:
                data->byte = buffer1[0];
                break;
            case I2C_SMBUS_WORD_DATA:
            case I2C_SMBUS_PROC_CALL:
                data->word = static_cast<std::uint16_t>(buffer1[0] | buffer1[1] << 8);
                break;
            case I2C_SMBUS_I2C_BLOCK_DATA:
                // Byte 0 keeps the count that was asked for, and the data goes in after it.
                std::memcpy(data->block + 1, buffer1, data->block[0]);
                break;
            // A quick read ends here, and must, as its data pointer is null.
            default:
                break;
        }
    }
    return 0;
}

}  // namespace

// Checks run in order: argument, size and direction, then data. The final Fill replaces the result
// SendMessages left in the operation, so success answers 0 and not a message count.
void SmbusTransfer(Platform &p, unsigned long address, void *argument, Operation &op) {
    const auto *request = static_cast<const i2c_smbus_ioctl_data *>(argument);
    if (request == nullptr) {
        Fill(op, -1, EFAULT);
        return;
    }
    std::uint32_t size = request->size;
    const std::uint8_t readWrite = request->read_write;
    if (!KnownSize(size) || (readWrite != I2C_SMBUS_READ && readWrite != I2C_SMBUS_WRITE)) {
        Fill(op, -1, EINVAL);
        return;
    }
    int status = 0;
    // These two carry no data beyond the command and direction bit, so the caller's data pointer
    // is not looked at and may be null.
    if (size == I2C_SMBUS_QUICK || (size == I2C_SMBUS_BYTE && readWrite == I2C_SMBUS_WRITE)) {
        status = Emulate(p, address, readWrite, request->command, size, nullptr, op);
    } else if (request->data == nullptr) {
        status = -EINVAL;
    } else {
        // i2c-dev works on its own copy of the caller's data.
        i2c_smbus_data data{};
        const std::size_t length = DataSize(size);
        // Plain reads start from zeros. An I2C block read is copied in as well, because its count
        // comes from the caller's first byte.
        if (size == I2C_SMBUS_PROC_CALL || size == I2C_SMBUS_BLOCK_PROC_CALL ||
            size == I2C_SMBUS_I2C_BLOCK_DATA || readWrite == I2C_SMBUS_WRITE) {
            std::memcpy(&data, request->data, length);
        }
        if (size == I2C_SMBUS_I2C_BLOCK_BROKEN) {
            size = I2C_SMBUS_I2C_BLOCK_DATA;
            // A read of this kind takes no count from the caller: it asks for the full 32 bytes.
            if (readWrite == I2C_SMBUS_READ) {
                data.block[0] = I2C_SMBUS_BLOCK_MAX;
            }
        }
        status = Emulate(p, address, readWrite, request->command, size, &data, op);
        // Copied back only on success, so a failed transfer leaves the caller's data as it was.
        if (status == 0 && (size == I2C_SMBUS_PROC_CALL || size == I2C_SMBUS_BLOCK_PROC_CALL ||
                            readWrite == I2C_SMBUS_READ)) {
            std::memcpy(request->data, &data, length);
        }
    }
    if (status < 0) {
        Fill(op, -1, -status);
    } else {
        Fill(op, 0, 0);
    }
}

}  // namespace ar0330::sim

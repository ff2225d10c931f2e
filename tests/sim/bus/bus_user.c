// SPDX-License-Identifier: MIT
// A program of the board's that knows nothing of the simulation: it opens
// /dev/i2c-0 twice, each time writing the sensor's integration time and
// reading it back (the register's address, then two bytes), and prints what
// it read, one "0xHHHH" a line.
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(void) {
    for (int round = 0; round < 2; ++round) {
        const int fd = open("/dev/i2c-0", O_RDWR);
        if (fd < 0) {
            perror("open /dev/i2c-0");
            return 1;
        }
        const unsigned char write4[] = {0x30, 0x12, 0x05, (unsigned char)(0x14 + round)};
        const unsigned char address[] = {0x30, 0x12};
        unsigned char value[2] = {0, 0};
        if (ioctl(fd, I2C_SLAVE, 0x10) != 0 || write(fd, write4, 4) != 4 ||
            write(fd, address, 2) != 2 || read(fd, value, 2) != 2) {
            perror("the sensor at 0x10");
            return 1;
        }
        printf("0x%02X%02X\n", value[0], value[1]);
        close(fd);
    }
    return 0;
}

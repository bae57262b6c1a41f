// Framer: header (poly, init) after a break, data bytes into the engine, the engine's register back after the next break.
`default_nettype none

module crc_framer (
    input  wire        clk,
    // from the receiver and the break detector
    input  wire [7:0]  rx_data,
    input  wire        rx_strobe,
    input  wire        break_ended,
    // to and from the engine
    output wire [31:0] poly,
    output wire [31:0] init,
    output wire [7:0]  engine_data,
    output wire        engine_valid,
    output wire        engine_load,
    input  wire        engine_ready,
    input  wire [31:0] engine_crc,
    // to and from the transmitter
    input  wire        host_ready,   // the host takes bytes (its RTS)
    input  wire        tx_busy,
    output wire        tx_start,
    output wire [7:0]  tx_data,
    output reg         answering     // from a break after a whole header until the last result bit is out
);

    localparam [3:0] HEADER_BYTES   = 4'd8;
    localparam [2:0] RESULT_BYTES   = 3'd4;
    localparam [2:0] RESULT_TO_COPY = 3'd5;

    // poly then init, each most significant byte first. Once init is in the engine, the low half holds the
    // result while it goes out: those flip-flops sit in logic cells whose lookup tables are free anyway.
    reg [63:0] header       = 64'd0;
    reg [3:0]  header_count = 4'd0;
    reg        data_pending = 1'b0;   // rx_data holds a byte for the engine
    reg        load_pending = 1'b0;   // init still to be loaded into the engine
    reg [2:0]  result_left  = 3'd0;   // answering: 5 the result not yet copied from the engine, else bytes not yet started
    // From configuration to the first break: what comes then (a USB-serial chip's noise as it comes up, a host
    // that starts in the middle of an exchange) is no header.
    reg        awaiting_break = 1'b1;

    initial answering = 1'b0;

    wire header_complete = header_count == HEADER_BYTES;
    // The result is read only once the last byte has been shifted in; an answer ends only then too, so that
    // nothing of one computation reaches the engine in the next.
    wire engine_settled  = engine_ready && !data_pending && !load_pending;

    assign poly         = header[63:32];
    assign init         = header[31:0];
    // The engine is idle when a byte arrives and takes it on the next clock, long before the receiver's
    // register changes (crc_board's properties prove both), so the byte needs no copy of its own.
    assign engine_data  = rx_data;
    assign engine_valid = data_pending && engine_ready;
    assign engine_load  = load_pending && engine_ready;
    wire   copy_result  = answering && result_left == RESULT_TO_COPY && engine_settled;
    assign tx_start     = answering && result_left != 3'd0 && result_left <= RESULT_BYTES && !tx_busy && host_ready;
    assign tx_data      = header[31:24];

    always @(posedge clk) begin
        if (engine_valid) data_pending <= 1'b0;
        if (engine_load) load_pending <= 1'b0;
        if (copy_result) begin
            header[31:0] <= engine_crc;
            result_left  <= RESULT_BYTES;
        end
        if (tx_start) begin
            header[31:0] <= {header[23:0], 8'd0};  // the next result byte to the top
            result_left  <= result_left - 1'b1;
        end
        if (answering && result_left == 3'd0 && !tx_busy && engine_settled) answering <= 1'b0;

        if (break_ended) begin
            awaiting_break <= 1'b0;
            header_count   <= 4'd0;
            if (answering) begin
                result_left <= 3'd0;  // a break cuts an unsent result short and starts afresh
            end else if (header_complete) begin
                answering   <= 1'b1;
                result_left <= RESULT_TO_COPY;
            end
        end else if (rx_strobe && !answering && !awaiting_break) begin
            if (!header_complete) begin
                header       <= {header[55:0], rx_data};
                header_count <= header_count + 1'b1;
                if (header_count == HEADER_BYTES - 1'b1) load_pending <= 1'b1;
            end else begin
                data_pending <= 1'b1;
            end
        end
    end

`ifdef FORMAL
`include "crc_framer_props.vh"
`endif

endmodule

`default_nettype wire
